/*
 * Paints a progress ring from layers on one device context. PaintBkColor lays a full disc,
 * PaintForeColor lays a pie sized by SweepDegrees over it and then a white disc that hides the
 * middle, so the background has to be painted first. PaintForeImage draws nothing.
 */
#include "ui/circle_progress_ui.h"

#include "toolkit/render_engine.h"

using namespace DuiLib;

namespace {

constexpr DWORD kInnerColor = 0xFFFFFFFF;
constexpr int kRingWidth = 10;       // pixels, whatever the screen scale
constexpr float kStartAngle = 90.0f;  // straight down

}  // namespace

int CCircleProgressUI::SweepDegrees(int value, int min, int max) {
    // Also keeps the division below from meeting a zero range.
    if (max <= min) return 0;
    // The differences are taken wide (two ints' difference need not fit an int), the
    // share in float.
    const float done = static_cast<float>(static_cast<long long>(value) - min);
    const float range = static_cast<float>(static_cast<long long>(max) - min);
    const float share = done / range;
    if (share <= 0.0f) return 0;
    if (share >= 1.0f) return 360;
    // Value 25 in 0 to 100 gives 0.25 and 90 degrees; value 1 in 0 to 1000 gives 0.36, cut to 0,
    // so no pie is drawn.
    return static_cast<int>(share * 360.0f);
}

void CCircleProgressUI::PaintBkColor(HDC hDC) {
    if (m_dwBackColor == 0) return;
    CRenderEngine::FillPie(hDC, m_rcItem.left, m_rcItem.top, GetWidth(), GetHeight(), 0.0f, 360.0f,
                           GetAdjustColor(m_dwBackColor), false);
}

void CCircleProgressUI::PaintForeColor(HDC hDC) {
    int sweep = SweepDegrees(m_nValue, m_nMin, m_nMax);
    if (m_dwForeColor != 0 && sweep > 0) {
        CRenderEngine::FillPie(hDC, m_rcItem.left, m_rcItem.top, GetWidth(), GetHeight(), kStartAngle,
                               static_cast<float>(sweep), GetAdjustColor(m_dwForeColor));
    }
    // Drawn even when there is no pie, since the background disc needs its middle covered too.
    CRenderEngine::FillEllipse(hDC, m_rcItem.left + kRingWidth, m_rcItem.top + kRingWidth,
                               GetWidth() - 2 * kRingWidth, GetHeight() - 2 * kRingWidth, kInnerColor);
}

void CCircleProgressUI::PaintForeImage(HDC) {}
