// CProgressUI: a bar from the minimum to the maximum, filled up to the value with the fore
// colour and/or the fore image (horizontal from the left, or vertical from the bottom).
#pragma once

#include "toolkit/label_ui.h"

namespace DuiLib {

class CProgressUI : public CLabelUI {
public:
    CProgressUI();
    LPCTSTR GetClass() const override { return L"ProgressUI"; }
    void* GetInterface(LPCTSTR name) override;

    bool IsHorizontal() const { return m_bHorizontal; }
    void SetHorizontal(bool horizontal = true);
    int GetMinValue() const { return m_nMin; }
    void SetMinValue(int min);
    int GetMaxValue() const { return m_nMax; }
    void SetMaxValue(int max);
    int GetValue() const { return m_nValue; }
    // Stores the value clamped to min .. max.
    void SetValue(int value);

    void PaintForeColor(HDC hDC) override;
    void PaintForeImage(HDC hDC) override;

protected:
    // The part of the bar that the value fills, in pixels.
    RECT GetFillRect() const;

    bool m_bHorizontal = true;
    int m_nMin = 0;
    int m_nMax = 100;
    int m_nValue = 0;
};

}  // namespace DuiLib
