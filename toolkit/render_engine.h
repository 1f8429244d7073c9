// The toolkit's drawing helpers, on the window's QPainter (HDC): colour fills, rectangle
// outlines, solid, dashed and dotted lines, text with the DrawText flags, skin images from
// an image description, and the curve primitives of the chart controls (anti-aliased
// pens, Bezier chains, cardinal splines, filled pies).
//
// Colours are ARGB (0xAARRGGBB). Coordinates are device pixels; right and bottom of a
// RECT are exclusive. Every helper returns at once for a null painter.
#pragma once

#include <string>

#include "toolkit/ui_defs.h"

class QFont;
class QImage;

// Pen styles of DrawLine, DrawRect and the curve pens.
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;

namespace DuiLib {

class CImageLoader;

// A parsed image description. The description is either a bare file name or attributes
// written key='value' separated by blanks:
//   file='images/btn.png'  the image (an image id of the skin index, or a path);
//   res='images/btn.png'   the same (the resource form), restype='...' kept as given
//   dest='l,t,r,b'         where to draw, relative to the control's rectangle
//                          ('0,0,0,0' or none: the whole control)
//   source='l,t,r,b'       the part of the image to draw ('0,0,0,0' or none: all of it)
//   corner='l,t,r,b'       nine-patch insets: corners are kept, edges stretch one way
//   hole='true'            nine-patch without its centre
//   xtiled='true' ytiled='true'  the centre is tiled instead of stretched
//   fade='0..255'          opacity
//   mask='#FFRRGGBB'       this colour is drawn transparent
// Values are in layout units (100 % scale); the drawing scales them.
struct TImageDrawInfo {
    std::wstring file;
    std::wstring resType;
    RECT dest{0, 0, 0, 0};
    bool hasDest = false;
    RECT source{0, 0, 0, 0};
    bool hasSource = false;
    RECT corner{0, 0, 0, 0};
    bool hole = false;
    bool xtiled = false;
    bool ytiled = false;
    int fade = 255;
    DWORD mask = 0;
};

class CRenderEngine {
public:
    // Fills rc with color. Nothing when the alpha is 0; blended when it is below 255.
    static void DrawColor(HDC hDC, const RECT& rc, DWORD color);

    // A line from (rc.left, rc.top) to (rc.right, rc.bottom), size pixels wide, not
    // anti-aliased; style PS_SOLID, PS_DASH or PS_DOT (any other value draws solid).
    static void DrawLine(HDC hDC, const RECT& rc, int size, DWORD color, int style = PS_SOLID);

    // The outline of rc, size pixels wide, drawn inside rc; style as DrawLine.
    static void DrawRect(HDC hDC, const RECT& rc, int size, DWORD color, int style = PS_SOLID);

    // Text in rc with the DT_* flags: DT_LEFT/DT_CENTER/DT_RIGHT, DT_TOP/DT_VCENTER/DT_BOTTOM,
    // DT_SINGLELINE (line feeds shown as blanks), DT_WORDBREAK, DT_END_ELLIPSIS, DT_NOPREFIX
    // (without it "&x" underlines x and "&&" is "&"), DT_EDITCONTROL (no partly visible last
    // line), DT_CALCRECT (nothing drawn: rc gets
    // the size the text needs, keeping its left and top; with DT_WORDBREAK the width of rc
    // is the wrap width). The colour's alpha is ignored (text is opaque). The text is
    // shown as given; language lookup happens before (CResourceManager::GetText).
    static void DrawText(HDC hDC, RECT& rc, const std::wstring& text, DWORD color, const QFont& font,
                         UINT style);

    // Draws an image description (see TImageDrawInfo) for a control at rcItem, clipped to
    // rcPaint; modify's attributes override the description's. Images come from the loader
    // (the shared one when null) at scalePercent; dest, source and corner are scaled from
    // layout units. Returns false when the description names no loadable image or the
    // destination is empty (then nothing is drawn).
    static bool DrawImageString(HDC hDC, const RECT& rcItem, const RECT& rcPaint, const std::wstring& image,
                                const std::wstring& modify, int scalePercent, CImageLoader* loader = nullptr);

    // Draws an image already loaded: source part of image into dest, nine-patch by corner
    // (already in image pixels), clipped to rcPaint.
    static void DrawImage(HDC hDC, const QImage& image, const RECT& dest, const RECT& rcPaint, const RECT& source,
                          const RECT& corner, int fade = 255, bool hole = false, bool xtiled = false,
                          bool ytiled = false);

    // Parses an image description (and then modify over it) into info. Returns false when
    // an attribute is malformed or no file is named; info is then left as it was.
    static bool ParseImageString(const std::wstring& image, const std::wstring& modify, TImageDrawInfo& info);

    // --- Curve primitives (anti-aliased, float pen widths, flat caps) ---

    // A chain of cubic Bezier segments: the first point, then three points (two control
    // points and the end point) per segment. Only whole segments are drawn: with count not
    // of the form 3k + 1 the points after the last whole segment are ignored; fewer than
    // four points draw nothing. dashStyle PS_SOLID or PS_DASH (GDI+ dash: 3 on, 1 off, in
    // pen widths) or PS_DOT (1 on, 1 off).
    static void DrawBeziers(HDC hDC, const POINT* points, int count, DWORD color, float width,
                            int dashStyle = PS_SOLID);

    // A cardinal spline through every point, with the tension of GDI+'s DrawCurve (0.5 by
    // default; 0 draws straight segments): between p[i] and p[i+1] the control points are
    // p[i] + t/3 (p[i+1] - p[i-1]) and p[i+1] - t/3 (p[i+2] - p[i]), an end point standing
    // in for its missing neighbour. Two points draw a line; fewer draw nothing.
    static void DrawCurve(HDC hDC, const POINT* points, int count, DWORD color, float width, float tension = 0.5f,
                          int dashStyle = PS_SOLID);

    // The Bezier control points DrawCurve uses: 3 (count - 1) + 1 points into out (which
    // must hold that many). Returns the number written (0 for fewer than two points).
    static int CardinalToBezier(const POINT* points, int count, float tension, double* outXY);

    // A filled pie of the ellipse in the box (x, y, w, h): angles in degrees, measured
    // clockwise from the positive x axis (screen y grows downwards), sweep clockwise when
    // positive (a sweep of 360 or more fills the whole ellipse).
    static void FillPie(HDC hDC, int x, int y, int w, int h, float startAngle, float sweepAngle, DWORD color,
                        bool antialias = true);

    // A filled ellipse in the box (x, y, w, h).
    static void FillEllipse(HDC hDC, int x, int y, int w, int h, DWORD color, bool antialias = true);

    // An anti-aliased polyline of float width (for curves that need no smoothing).
    static void DrawPolyline(HDC hDC, const POINT* points, int count, DWORD color, float width,
                             int dashStyle = PS_SOLID);
};

}  // namespace DuiLib
