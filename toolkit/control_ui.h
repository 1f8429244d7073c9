// CControlUI: the base of every windowless control.
//
// How to write a control
// ----------------------
// 1. Derive from CControlUI (or a stock control) and give it a class name and an
//    interface name:
//        LPCTSTR GetClass() const override { return L"MeterUI"; }
//        void* GetInterface(LPCTSTR name) override {
//            if (NameIs(name, L"Meter")) return this;
//            return CControlUI::GetInterface(name);
//        }
// 2. Register its XML attributes in the constructor, one line each (name, getter,
//    setter); a setter parses the whole value first and returns false, changing nothing,
//    when it cannot:
//        RegisterAttribute(L"level", [this] { return std::to_wstring(mLevel); },
//                          [this](std::wstring_view v) {
//                              int n = 0;
//                              if (!ParseInt(v, n)) return false;
//                              SetLevel(n);  // stores, returns early when unchanged, invalidates
//                              return true;
//                          });
//    Enumerated values go through RegisterEnumAttribute with {value, "Name"} pairs. The
//    layout builder calls SetAttribute(name, value) for every attribute of the element;
//    an unknown name or a value that does not parse returns false and logs a line.
//    A control that needs attribute handling of its own may still override SetAttribute
//    and pass the rest on to its base.
// 3. Paint in DoPaint or in the Paint* steps (background colour, background image,
//    status image, fore colour, fore image, text, border) with CRenderEngine on the
//    HDC (a QPainter). Sizes from the layout are unscaled; use GetManager()->GetDPIObj()
//    ->Scale(x) for anything drawn at a layout size. GetPos() is already in pixels.
// 4. Handle input in DoEvent (TEventUI: type, mouse point in client pixels, key, wParam)
//    and hand what you do not use to the base, which passes it on to the parent.
//    Report to the window with GetManager()->SendNotify(this, L"mynotice", w, l): the
//    window's Notify runs synchronously inside your DoEvent.
// 5. Return UIFLAG_TABSTOP from GetControlFlags to take part in Tab order and
//    UIFLAG_SETCURSOR to receive UIEVENT_SETCURSOR before each mouse move.
// Windows create custom controls for their own XML tags in CreateControl (see
// window_impl_base.h).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/dui_trace.h"
#include "toolkit/ui_defs.h"

namespace DuiLib {

class CPaintManagerUI;
class CControlUI;

using FINDCONTROLPROC = CControlUI* (*)(CControlUI*, void*);

// Layout numbers: every position, size, padding, inset and child padding of a layout, in
// layout units (pixels at 96 DPI), lies within -kMaxLayoutValue .. kMaxLayoutValue. That
// is far beyond any screen, and small enough that the layout's sums and the screen scale
// (at most 300 %) stay well inside int. A number outside is refused where it is parsed
// (ParseRect, ParseSize, LayoutIntSetter: the attribute returns false and changes nothing)
// and ignored where a setter is called with it from code.
constexpr int kMaxLayoutValue = 100000;
inline bool IsLayoutValue(int v) { return v >= -kMaxLayoutValue && v <= kMaxLayoutValue; }
inline bool IsLayoutRect(const RECT& rc) {
    return IsLayoutValue(rc.left) && IsLayoutValue(rc.top) && IsLayoutValue(rc.right) && IsLayoutValue(rc.bottom);
}
inline bool IsLayoutSize(const SIZE& sz) { return IsLayoutValue(sz.cx) && IsLayoutValue(sz.cy); }

// Attribute value parsers shared by the controls. Each returns false and leaves out
// unchanged when the whole text is not a valid value.
bool ParseInt(std::wstring_view text, int& out);
bool ParseBool(std::wstring_view text, bool& out);
// "#AARRGGBB", "#RRGGBB" (opaque), "0xAARRGGBB" or "AARRGGBB".
bool ParseColor(std::wstring_view text, DWORD& out);
// "l,t,r,b" (a single number "n" gives all four), each a layout number.
bool ParseRect(std::wstring_view text, RECT& out);
// "cx,cy", each a layout number.
bool ParseSize(std::wstring_view text, SIZE& out);
std::wstring FormatColor(DWORD color);
std::wstring FormatRect(const RECT& rc);
std::wstring FormatSize(const SIZE& sz);
// Case-insensitive comparison of two names (ASCII letters).
bool NameIs(LPCTSTR a, LPCTSTR b);
bool NameIs(std::wstring_view a, std::wstring_view b);

class CControlUI {
public:
    CControlUI();
    virtual ~CControlUI();
    CControlUI(const CControlUI&) = delete;
    CControlUI& operator=(const CControlUI&) = delete;

    // Identity.
    virtual std::wstring GetName() const { return m_sName; }
    virtual void SetName(LPCTSTR name);
    virtual LPCTSTR GetClass() const { return L"ControlUI"; }
    virtual void* GetInterface(LPCTSTR name);
    virtual UINT GetControlFlags() const { return 0; }
    // Performs the control's action as a click would; false when it cannot (disabled).
    virtual bool Activate();

    // Tree.
    CPaintManagerUI* GetManager() const { return m_pManager; }
    virtual void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true);
    CControlUI* GetParent() const { return m_pParent; }

    // Text: the stored text may be a language key ("${...}"); GetText resolves it in the
    // current language at every call, GetRawText gives it as stored.
    virtual std::wstring GetText() const;
    std::wstring GetRawText() const { return m_sText; }
    virtual void SetText(LPCTSTR text);
    std::wstring GetToolTip() const;
    void SetToolTip(LPCTSTR text);
    std::wstring GetUserData() const { return m_sUserData; }
    void SetUserData(LPCTSTR text) { m_sUserData = text ? text : L""; }
    UINT_PTR GetTag() const { return m_pTag; }
    void SetTag(UINT_PTR tag) { m_pTag = tag; }
    std::wstring GetVirtualWnd() const;
    void SetVirtualWnd(LPCTSTR name) { m_sVirtualWnd = name ? name : L""; }

    // State.
    virtual bool IsVisible() const { return m_bVisible && m_bInternVisible; }
    virtual void SetVisible(bool visible = true);
    // Visibility given by the parent (a hidden container hides its children).
    virtual void SetInternVisible(bool visible = true);
    virtual bool IsEnabled() const { return m_bEnabled; }
    virtual void SetEnabled(bool enabled = true);
    bool IsMouseEnabled() const { return m_bMouseEnabled; }
    void SetMouseEnabled(bool enabled = true) { m_bMouseEnabled = enabled; }
    bool IsKeyboardEnabled() const { return m_bKeyboardEnabled; }
    void SetKeyboardEnabled(bool enabled = true) { m_bKeyboardEnabled = enabled; }
    virtual bool IsFocused() const { return m_bFocused; }
    virtual void SetFocus();
    bool IsFloat() const { return m_bFloat; }
    void SetFloat(bool isFloat = true);

    // Geometry. Fixed sizes, min/max, padding and float positions are kept as the layout
    // gives them (96 DPI) and scaled by the manager's DPI when laid out; GetPos is the
    // laid-out rectangle in window pixels.
    virtual const RECT& GetPos() const { return m_rcItem; }
    virtual void SetPos(RECT rc, bool needInvalidate = true);
    virtual void Move(SIZE offset, bool needInvalidate = true);
    int GetWidth() const { return m_rcItem.right - m_rcItem.left; }
    int GetHeight() const { return m_rcItem.bottom - m_rcItem.top; }
    int GetX() const { return m_rcItem.left; }
    int GetY() const { return m_rcItem.top; }
    RECT GetPadding() const { return m_rcPadding; }
    void SetPadding(RECT rc);
    // The "pos" attribute: for a float control its rectangle relative to the parent;
    // for others right-left and bottom-top give the fixed size.
    RECT GetFloatPos() const { return m_rcFloatPos; }
    void SetFloatPos(RECT rc);
    int GetFixedWidth() const { return m_cxyFixed.cx; }
    void SetFixedWidth(int cx);
    int GetFixedHeight() const { return m_cxyFixed.cy; }
    void SetFixedHeight(int cy);
    int GetMinWidth() const { return m_cxyMin.cx; }
    void SetMinWidth(int cx);
    int GetMaxWidth() const { return m_cxyMax.cx; }
    void SetMaxWidth(int cx);
    int GetMinHeight() const { return m_cxyMin.cy; }
    void SetMinHeight(int cy);
    int GetMaxHeight() const { return m_cxyMax.cy; }
    void SetMaxHeight(int cy);
    // Desired size in pixels (scaled); 0 in a dimension means "take what is left".
    virtual SIZE EstimateSize(SIZE available);

    // Looks.
    DWORD GetBkColor() const { return m_dwBackColor; }
    void SetBkColor(DWORD color);
    std::wstring GetBkImage() const { return m_sBkImage; }
    void SetBkImage(LPCTSTR image);
    std::wstring GetForeImage() const { return m_sForeImage; }
    void SetForeImage(LPCTSTR image);
    DWORD GetForeColor() const { return m_dwForeColor; }
    void SetForeColor(DWORD color);
    DWORD GetBorderColor() const { return m_dwBorderColor; }
    void SetBorderColor(DWORD color);
    DWORD GetFocusBorderColor() const { return m_dwFocusBorderColor; }
    void SetFocusBorderColor(DWORD color);
    int GetBorderSize() const { return m_nBorderSize; }
    void SetBorderSize(int size);
    SIZE GetBorderRound() const { return m_cxyBorderRound; }
    void SetBorderRound(SIZE round);
    // The cursor shown over the control (IDC_ARROW unless the "cursor" attribute says
    // otherwise).
    HCURSOR GetCursor() const { return m_hCursor; }
    void SetCursor(HCURSOR cursor) { m_hCursor = cursor; }
    // The colour as painted (the toolkit applies no colour adjustment: returned as is).
    DWORD GetAdjustColor(DWORD color) const { return color; }
    // Draws an image description in the control's rectangle; false when it cannot.
    bool DrawImage(HDC hDC, const std::wstring& image, LPCTSTR modify = nullptr);

    // Invalidation and layout requests.
    void Invalidate();
    bool IsUpdateNeeded() const { return m_bUpdateNeeded; }
    void NeedUpdate();
    void NeedParentUpdate();

    // Attributes: the one entry point the layout builder calls. Returns false (and logs)
    // for an unknown name or a value that does not parse; nothing is half-applied.
    virtual bool SetAttribute(LPCTSTR name, LPCTSTR value);
    // The current value of a registered attribute; false when the name is unknown.
    bool GetAttribute(LPCTSTR name, std::wstring& value) const;
    // Applies a list of the form name="value" name2="value2" (the Default elements of a
    // layout). A malformed list changes nothing and returns false; otherwise each entry
    // goes through SetAttribute, and the result is false when any was refused.
    bool ApplyAttributeList(LPCTSTR list);

    // Tree walk: calls proc on this control (and, for containers, its children) as the
    // flags allow; returns the first non-null result.
    virtual CControlUI* FindControl(FINDCONTROLPROC proc, void* data, UINT flags);

    // Lifetime hooks: Init runs once the control is attached to a manager.
    void Init();
    virtual void DoInit() {}

    // Input.
    void Event(TEventUI& event) { DoEvent(event); }
    virtual void DoEvent(TEventUI& event);

    // Painting. DoPaint paints the control if it meets rcPaint; returns false when
    // painting stopped at pStopControl.
    virtual bool Paint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl = nullptr);
    virtual bool DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl);
    virtual void PaintBkColor(HDC hDC);
    virtual void PaintBkImage(HDC hDC);
    virtual void PaintStatusImage(HDC hDC);
    virtual void PaintForeColor(HDC hDC);
    virtual void PaintForeImage(HDC hDC);
    virtual void PaintText(HDC hDC);
    virtual void PaintBorder(HDC hDC);

    // Scales a layout value with the manager's DPI (1:1 without a manager).
    int Scale(int v) const;
    RECT ScaleRect(RECT rc) const;

    using Getter = std::function<std::wstring()>;
    using Setter = std::function<bool(std::wstring_view)>;

protected:
    // Registers (or replaces, for a derived class) one XML attribute.
    void RegisterAttribute(LPCTSTR name, Getter getter, Setter setter);
    // An attribute whose value is one of a fixed set of names.
    template <class E>
    void RegisterEnumAttribute(LPCTSTR name, std::vector<std::pair<E, LPCTSTR>> names, std::function<E()> get,
                               std::function<void(E)> set) {
        RegisterAttribute(
            name,
            [names, get] {
                E v = get();
                for (auto& [value, text] : names)
                    if (value == v) return std::wstring(text);
                return std::wstring();
            },
            [names, set](std::wstring_view v) {
                for (auto& [value, text] : names)
                    if (NameIs(v, text)) {
                        set(value);
                        return true;
                    }
                return false;
            });
    }

    CPaintManagerUI* m_pManager = nullptr;
    CControlUI* m_pParent = nullptr;
    std::wstring m_sName;
    std::wstring m_sText;
    std::wstring m_sToolTip;
    std::wstring m_sUserData;
    std::wstring m_sVirtualWnd;
    UINT_PTR m_pTag = 0;
    bool m_bVisible = true;
    bool m_bInternVisible = true;
    bool m_bEnabled = true;
    bool m_bMouseEnabled = true;
    bool m_bKeyboardEnabled = true;
    bool m_bFocused = false;
    bool m_bFloat = false;
    bool m_bUpdateNeeded = true;
    bool m_bInited = false;
    RECT m_rcItem{0, 0, 0, 0};
    RECT m_rcPaint{0, 0, 0, 0};  // the part being painted, inside DoPaint
    RECT m_rcPadding{0, 0, 0, 0};
    RECT m_rcFloatPos{0, 0, 0, 0};
    SIZE m_cxyFixed{0, 0};
    SIZE m_cxyMin{0, 0};
    SIZE m_cxyMax{9999, 9999};
    DWORD m_dwBackColor = 0;
    DWORD m_dwForeColor = 0;
    DWORD m_dwBorderColor = 0;
    DWORD m_dwFocusBorderColor = 0;
    int m_nBorderSize = 0;
    SIZE m_cxyBorderRound{0, 0};
    std::wstring m_sBkImage;
    std::wstring m_sForeImage;
    HCURSOR m_hCursor = IDC_ARROW;

private:
    struct Attribute {
        Getter get;
        Setter set;
    };
    std::map<std::wstring, Attribute> m_attributes;  // keyed by lower-case name
};

// Setter builders for RegisterAttribute: each parses the whole value and calls f only
// when it parses.
CControlUI::Setter IntSetter(std::function<void(int)> f);
// An integer that is a layout number (a width, a height, a child padding...).
CControlUI::Setter LayoutIntSetter(std::function<void(int)> f);
CControlUI::Setter BoolSetter(std::function<void(bool)> f);
CControlUI::Setter ColorSetter(std::function<void(DWORD)> f);
CControlUI::Setter RectSetter(std::function<void(RECT)> f);
CControlUI::Setter SizeSetter(std::function<void(SIZE)> f);
CControlUI::Setter TextSetter(std::function<void(LPCTSTR)> f);
std::wstring BoolText(bool v);

// The hot flag of a control that lights up under the pointer: set in state on
// UIEVENT_MOUSEENTER when control is enabled, cleared on UIEVENT_MOUSELEAVE; control is
// repainted when it sets or clears. False for any other event (the caller goes on with it).
bool TrackHotState(CControlUI& control, UINT& state, const TEventUI& event);

}  // namespace DuiLib
