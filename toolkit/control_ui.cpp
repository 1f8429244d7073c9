/*
 * Implements the base behaviour of a windowless control: named text attributes, layout numbers,
 * event routing and painting. Attribute text reaches a control through SetAttribute, which looks
 * up a setter registered in the constructor; the setter parses the whole value and then calls the
 * ordinary SetXxx method. Those methods store the value and ask for either a repaint (Invalidate)
 * or a new layout (NeedParentUpdate), and both requests end at the manager. SetPos completes the
 * layout by storing the pixel rectangle that painting, hit testing and invalidation then share.
 * Without a manager a control still stores its state, but it requests no repaint and scales 1:1.
 */
#include "toolkit/control_ui.h"

#include <cwctype>

#include "toolkit/paint_manager.h"
#include "toolkit/render_engine.h"
#include "toolkit/resource_manager.h"

namespace DuiLib {

namespace {

std::wstring Lower(std::wstring_view s) {
    std::wstring out(s);
    for (auto& c : out) c = static_cast<wchar_t>(std::towlower(c));
    return out;
}

// The result is a view into the caller's buffer, so that buffer must outlive it.
std::wstring_view Trim(std::wstring_view s) {
    while (!s.empty() && std::iswspace(s.front())) s.remove_prefix(1);
    while (!s.empty() && std::iswspace(s.back())) s.remove_suffix(1);
    return s;
}

// Reads exactly count comma-separated integers. With count 2, "1,2" passes, while "1" ends the
// loop at n = 1 and "1,2,3" or "1,2," is refused because a comma follows the last expected value.
// Numbers read before a failure stay in out, so callers pass a scratch array.
bool ParseIntList(std::wstring_view text, int* out, int count) {
    int n = 0;
    while (n < count) {
        std::size_t comma = text.find(L',');
        std::wstring_view part = text.substr(0, comma);
        if (!ParseInt(part, out[n])) return false;
        ++n;
        if (comma == std::wstring_view::npos) break;
        text.remove_prefix(comma + 1);
        if (n == count) return false;  // more values than expected
    }
    return n == count;
}

// Built once and shared; RegisterEnumAttribute copies the list into its getter and setter. A
// cursor that isn't listed here can still be set from code, but the "cursor" attribute then reads
// back as empty text.
const std::vector<std::pair<HCURSOR, LPCTSTR>>& CursorNames() {
    static const std::vector<std::pair<HCURSOR, LPCTSTR>> names = {
        {IDC_ARROW, L"arrow"},   {IDC_IBEAM, L"ibeam"},    {IDC_SIZEWE, L"sizewe"},  {IDC_SIZENS, L"sizens"},
        {IDC_SIZEALL, L"sizeall"}, {IDC_HAND, L"hand"},    {IDC_CROSS, L"cross"},    {IDC_WAIT, L"wait"},
        {IDC_NO, L"no"},
    };
    return names;
}

}  // namespace

// Accepts decimal digits with an optional sign and surrounding white space. The range is
// symmetric, -2147483647 to 2147483647, because the magnitude is checked before the sign is
// applied.
bool ParseInt(std::wstring_view text, int& out) {
    text = Trim(text);
    if (text.empty()) return false;
    bool neg = false;
    std::size_t i = 0;
    if (text[0] == L'-' || text[0] == L'+') {
        neg = text[0] == L'-';
        i = 1;
    }
    // A lone "-" or "+" has no digits and isn't a number.
    if (i == text.size()) return false;
    long long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < L'0' || text[i] > L'9') return false;
        v = v * 10 + (text[i] - L'0');
        // Checking after every digit keeps v small enough that the next multiplication by 10 can't
        // overflow long long, however long the text is.
        if (v > 0x7FFFFFFFLL) return false;
    }
    out = static_cast<int>(neg ? -v : v);
    return true;
}

// Only the words true and false count, in any letter case; "1", "0" and "yes" are refused.
bool ParseBool(std::wstring_view text, bool& out) {
    text = Trim(text);
    if (NameIs(text, L"true")) {
        out = true;
        return true;
    }
    if (NameIs(text, L"false")) {
        out = false;
        return true;
    }
    return false;
}

bool ParseColor(std::wstring_view text, DWORD& out) {
    text = Trim(text);
    if (!text.empty() && text[0] == L'#') {
        text.remove_prefix(1);
    } else if (text.size() > 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X')) {
        text.remove_prefix(2);
    }
    // The digit count alone decides the form once the prefix is gone, so shorthand such as "#F00"
    // is refused.
    if (text.size() != 8 && text.size() != 6) return false;
    DWORD v = 0;
    for (wchar_t c : text) {
        int d;
        if (c >= L'0' && c <= L'9') d = c - L'0';
        else if (c >= L'a' && c <= L'f') d = c - L'a' + 10;
        else if (c >= L'A' && c <= L'F') d = c - L'A' + 10;
        else return false;
        // Each hex digit shifts the earlier ones up four bits, so the first pair of an eight-digit
        // value ends up as alpha.
        v = (v << 4) | static_cast<DWORD>(d);
    }
    // Six digits carry no alpha, so it is filled in as opaque: "#FF0000" becomes 0xFFFF0000. Eight
    // digits keep their own alpha, even when it is 00.
    if (text.size() == 6) v |= 0xFF000000u;
    out = v;
    return true;
}

// Works on a local rectangle and writes out only after the range check, so a value with one bad
// edge leaves the caller's rectangle as it was. "5" gives 5,5,5,5, while "5,6" fails because a
// list needs all four numbers.
bool ParseRect(std::wstring_view text, RECT& out) {
    int v[4];
    RECT rc{};
    if (text.find(L',') == std::wstring_view::npos) {
        if (!ParseInt(text, v[0])) return false;
        rc = RECT{v[0], v[0], v[0], v[0]};
    } else {
        if (!ParseIntList(text, v, 4)) return false;
        rc = RECT{v[0], v[1], v[2], v[3]};
    }
    if (!IsLayoutRect(rc)) return false;
    out = rc;
    return true;
}

bool ParseSize(std::wstring_view text, SIZE& out) {
    int v[2];
    if (!ParseIntList(text, v, 2)) return false;
    SIZE sz{v[0], v[1]};
    if (!IsLayoutSize(sz)) return false;
    out = sz;
    return true;
}

// Writes all eight digits, alpha included, so ParseColor reads the text back to the same value.
std::wstring FormatColor(DWORD color) {
    wchar_t buf[16];
    std::swprintf(buf, 16, L"#%08X", static_cast<unsigned>(color));
    return buf;
}

std::wstring FormatRect(const RECT& rc) {
    return std::to_wstring(rc.left) + L"," + std::to_wstring(rc.top) + L"," + std::to_wstring(rc.right) + L"," +
           std::to_wstring(rc.bottom);
}

std::wstring FormatSize(const SIZE& sz) { return std::to_wstring(sz.cx) + L"," + std::to_wstring(sz.cy); }

std::wstring BoolText(bool v) { return v ? L"true" : L"false"; }

bool NameIs(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    }
    return true;
}

// A null name compares like an empty one, so GetInterface can be handed null and simply finds no
// match.
bool NameIs(LPCTSTR a, LPCTSTR b) {
    return NameIs(std::wstring_view(a ? a : L""), std::wstring_view(b ? b : L""));
}

CControlUI::Setter IntSetter(std::function<void(int)> f) {
    return [f](std::wstring_view v) {
        int n = 0;
        if (!ParseInt(v, n)) return false;
        f(n);
        return true;
    };
}

// The range test runs before f, so a number such as 100001 makes the attribute fail instead of
// reaching a setter that would silently ignore it.
CControlUI::Setter LayoutIntSetter(std::function<void(int)> f) {
    return [f](std::wstring_view v) {
        int n = 0;
        if (!ParseInt(v, n) || !IsLayoutValue(n)) return false;
        f(n);
        return true;
    };
}

CControlUI::Setter BoolSetter(std::function<void(bool)> f) {
    return [f](std::wstring_view v) {
        bool b = false;
        if (!ParseBool(v, b)) return false;
        f(b);
        return true;
    };
}

CControlUI::Setter ColorSetter(std::function<void(DWORD)> f) {
    return [f](std::wstring_view v) {
        DWORD c = 0;
        if (!ParseColor(v, c)) return false;
        f(c);
        return true;
    };
}

CControlUI::Setter RectSetter(std::function<void(RECT)> f) {
    return [f](std::wstring_view v) {
        RECT rc{};
        if (!ParseRect(v, rc)) return false;
        f(rc);
        return true;
    };
}

CControlUI::Setter SizeSetter(std::function<void(SIZE)> f) {
    return [f](std::wstring_view v) {
        SIZE sz{};
        if (!ParseSize(v, sz)) return false;
        f(sz);
        return true;
    };
}

// Never refuses a value. The view need not end in a zero, so it is copied into a string first; the
// pointer given to f is valid only during that call, and f must copy the text to keep it.
CControlUI::Setter TextSetter(std::function<void(LPCTSTR)> f) {
    return [f](std::wstring_view v) {
        std::wstring s(v);
        f(s.c_str());
        return true;
    };
}

// The lambdas capture this, which works because controls can't be copied. They run long after
// construction, so virtual setters such as SetText and SetVisible reach a derived class's
// override. Getters read the stored fields, so "text" and "tooltip" return the raw text and not
// the resolved one.
CControlUI::CControlUI() {
    RegisterAttribute(L"name", [this] { return m_sName; }, TextSetter([this](LPCTSTR v) { SetName(v); }));
    RegisterAttribute(L"text", [this] { return m_sText; }, TextSetter([this](LPCTSTR v) { SetText(v); }));
    RegisterAttribute(L"tooltip", [this] { return m_sToolTip; }, TextSetter([this](LPCTSTR v) { SetToolTip(v); }));
    RegisterAttribute(L"userdata", [this] { return m_sUserData; },
                      TextSetter([this](LPCTSTR v) { SetUserData(v); }));
    RegisterAttribute(L"virtualwnd", [this] { return m_sVirtualWnd; },
                      TextSetter([this](LPCTSTR v) { SetVirtualWnd(v); }));
    RegisterAttribute(L"pos", [this] { return FormatRect(m_rcFloatPos); },
                      RectSetter([this](RECT rc) { SetFloatPos(rc); }));
    RegisterAttribute(L"padding", [this] { return FormatRect(m_rcPadding); },
                      RectSetter([this](RECT rc) { SetPadding(rc); }));
    RegisterAttribute(L"width", [this] { return std::to_wstring(m_cxyFixed.cx); },
                      LayoutIntSetter([this](int v) { SetFixedWidth(v); }));
    RegisterAttribute(L"height", [this] { return std::to_wstring(m_cxyFixed.cy); },
                      LayoutIntSetter([this](int v) { SetFixedHeight(v); }));
    RegisterAttribute(L"minwidth", [this] { return std::to_wstring(m_cxyMin.cx); },
                      LayoutIntSetter([this](int v) { SetMinWidth(v); }));
    RegisterAttribute(L"maxwidth", [this] { return std::to_wstring(m_cxyMax.cx); },
                      LayoutIntSetter([this](int v) { SetMaxWidth(v); }));
    RegisterAttribute(L"minheight", [this] { return std::to_wstring(m_cxyMin.cy); },
                      LayoutIntSetter([this](int v) { SetMinHeight(v); }));
    RegisterAttribute(L"maxheight", [this] { return std::to_wstring(m_cxyMax.cy); },
                      LayoutIntSetter([this](int v) { SetMaxHeight(v); }));
    RegisterAttribute(L"float", [this] { return BoolText(m_bFloat); }, BoolSetter([this](bool v) { SetFloat(v); }));
    RegisterAttribute(L"visible", [this] { return BoolText(m_bVisible); },
                      BoolSetter([this](bool v) { SetVisible(v); }));
    RegisterAttribute(L"enabled", [this] { return BoolText(m_bEnabled); },
                      BoolSetter([this](bool v) { SetEnabled(v); }));
    RegisterAttribute(L"mouse", [this] { return BoolText(m_bMouseEnabled); },
                      BoolSetter([this](bool v) { SetMouseEnabled(v); }));
    RegisterAttribute(L"keyboard", [this] { return BoolText(m_bKeyboardEnabled); },
                      BoolSetter([this](bool v) { SetKeyboardEnabled(v); }));
    RegisterAttribute(L"bkcolor", [this] { return FormatColor(m_dwBackColor); },
                      ColorSetter([this](DWORD c) { SetBkColor(c); }));
    RegisterAttribute(L"bkimage", [this] { return m_sBkImage; }, TextSetter([this](LPCTSTR v) { SetBkImage(v); }));
    RegisterAttribute(L"foreimage", [this] { return m_sForeImage; },
                      TextSetter([this](LPCTSTR v) { SetForeImage(v); }));
    RegisterAttribute(L"forecolor", [this] { return FormatColor(m_dwForeColor); },
                      ColorSetter([this](DWORD c) { SetForeColor(c); }));
    RegisterAttribute(L"bordercolor", [this] { return FormatColor(m_dwBorderColor); },
                      ColorSetter([this](DWORD c) { SetBorderColor(c); }));
    RegisterAttribute(L"focusbordercolor", [this] { return FormatColor(m_dwFocusBorderColor); },
                      ColorSetter([this](DWORD c) { SetFocusBorderColor(c); }));
    RegisterAttribute(L"bordersize", [this] { return std::to_wstring(m_nBorderSize); },
                      LayoutIntSetter([this](int v) { SetBorderSize(v); }));
    RegisterAttribute(L"borderround", [this] { return FormatSize(m_cxyBorderRound); },
                      SizeSetter([this](SIZE v) { SetBorderRound(v); }));
    RegisterEnumAttribute<HCURSOR>(L"cursor", CursorNames(), [this] { return m_hCursor; },
                                   [this](HCURSOR c) { m_hCursor = c; });
}

// By now the derived parts are already destroyed, so a virtual call made on this control from
// ReapObjects runs the CControlUI version. The manager must still exist when an attached control
// is deleted.
CControlUI::~CControlUI() {
    if (m_pManager) m_pManager->ReapObjects(this);
}

// Assigning through the map replaces an earlier entry. Base constructors run first, so a derived
// constructor that registers the same name, in any letter case, wins. The setter must be callable,
// since SetAttribute invokes it without a check; an empty getter makes GetAttribute return false.
void CControlUI::RegisterAttribute(LPCTSTR name, Getter getter, Setter setter) {
    m_attributes[Lower(name)] = Attribute{std::move(getter), std::move(setter)};
}

bool CControlUI::SetAttribute(LPCTSTR name, LPCTSTR value) {
    std::wstring key = Lower(name ? name : L"");
    auto it = m_attributes.find(key);
    if (it == m_attributes.end()) {
        DuiTrace("%ls: unknown attribute %ls=\"%ls\"\n", GetClass(), name ? name : L"", value ? value : L"");
        return false;
    }
    // A null value is passed on as empty text: that clears a text attribute, but fails for
    // numbers, colours and booleans.
    if (!it->second.set(value ? value : L"")) {
        DuiTrace("%ls: bad value for %ls: \"%ls\"\n", GetClass(), name ? name : L"", value ? value : L"");
        return false;
    }
    return true;
}

bool CControlUI::GetAttribute(LPCTSTR name, std::wstring& value) const {
    auto it = m_attributes.find(Lower(name ? name : L""));
    if (it == m_attributes.end() || !it->second.get) return false;
    value = it->second.get();
    return true;
}

// Reads name, equals sign and quoted value in turn, as in width="10" text='say "hi"'. Either quote
// mark may open a value and the same one closes it; there is no escape, so a value can't contain
// its own quote mark. A null or blank list holds no entries and succeeds.
bool CControlUI::ApplyAttributeList(LPCTSTR list) {
    // The whole list is read first, so a malformed one changes nothing.
    std::vector<std::pair<std::wstring, std::wstring>> entries;
    std::wstring_view s(list ? list : L"");
    while (true) {
        while (!s.empty() && std::iswspace(s.front())) s.remove_prefix(1);
        if (s.empty()) break;
        std::size_t eq = s.find(L'=');
        bool ok = eq != std::wstring_view::npos;
        // The name is everything up to the equals sign, trimmed. An empty name passes this stage
        // and is refused later by SetAttribute as unknown.
        std::wstring name(ok ? Trim(s.substr(0, eq)) : std::wstring_view());
        if (ok) {
            s.remove_prefix(eq + 1);
            while (!s.empty() && std::iswspace(s.front())) s.remove_prefix(1);
            ok = !s.empty() && (s.front() == L'"' || s.front() == L'\'');
        }
        std::size_t end = std::wstring_view::npos;
        if (ok) {
            wchar_t quote = s.front();
            s.remove_prefix(1);
            end = s.find(quote);
            ok = end != std::wstring_view::npos;
        }
        if (!ok) {
            DuiTrace("%ls: malformed attribute list \"%ls\" ignored\n", GetClass(), list ? list : L"");
            return false;
        }
        entries.emplace_back(std::move(name), std::wstring(s.substr(0, end)));
        // Skips the closing quote. White space before the next name is optional, because the top
        // of the loop strips whatever is there.
        s.remove_prefix(end + 1);
    }
    bool all = true;
    // SetAttribute stands to the left of && so that it runs for every entry; with the operands
    // swapped, the first refusal would skip all the later ones.
    for (auto& [name, value] : entries) all = SetAttribute(name.c_str(), value.c_str()) && all;
    return all;
}

// The new name is stored before the manager is told, so during RenameControl the control already
// answers to the new name and the old one is available only as the argument.
void CControlUI::SetName(LPCTSTR name) {
    std::wstring n = name ? name : L"";
    if (n == m_sName) return;
    std::wstring old = m_sName;
    m_sName = n;
    if (m_pManager) m_pManager->RenameControl(this, old);
}

void* CControlUI::GetInterface(LPCTSTR name) {
    if (NameIs(name, L"Control")) return this;
    return nullptr;
}

bool CControlUI::Activate() { return IsVisible() && IsEnabled(); }

// The pointers are set before Init so that DoInit can use the manager and the parent. A control
// attached without a parent isn't initialised here; its Init has to be called separately.
void CControlUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    m_pManager = manager;
    m_pParent = parent;
    if (init && m_pParent) Init();
}

std::wstring CControlUI::GetText() const { return CResourceManager::GetInstance()->GetText(m_sText); }

// Compares and stores the raw text, so setting the same language key again does nothing, even if
// its translation has changed since.
void CControlUI::SetText(LPCTSTR text) {
    std::wstring t = text ? text : L"";
    if (t == m_sText) return;
    m_sText = t;
    Invalidate();
}

std::wstring CControlUI::GetToolTip() const { return CResourceManager::GetInstance()->GetText(m_sToolTip); }

void CControlUI::SetToolTip(LPCTSTR text) { m_sToolTip = text ? text : L""; }

// The nearest non-empty name wins, starting with the control itself, so a container's name applies
// to its descendants until one of them sets its own.
std::wstring CControlUI::GetVirtualWnd() const {
    for (const CControlUI* c = this; c; c = c->m_pParent) {
        if (!c->m_sVirtualWnd.empty()) return c->m_sVirtualWnd;
    }
    return L"";
}

// Visibility is the control's own flag combined with the one its parent gives. If the parent
// already hides the control, changing the own flag leaves IsVisible false both times and no layout
// is requested.
void CControlUI::SetVisible(bool visible) {
    if (m_bVisible == visible) return;
    bool wasVisible = IsVisible();
    m_bVisible = visible;
    // A hidden control must not keep the keyboard focus, so it is given up even when the parent
    // had hidden the control already.
    if (m_bFocused && !visible && m_pManager) m_pManager->SetFocus(nullptr);
    if (IsVisible() != wasVisible) NeedParentUpdate();
}

// Asks for no layout or repaint itself; a caller that needs one must request it.
void CControlUI::SetInternVisible(bool visible) {
    m_bInternVisible = visible;
    if (!visible && m_bFocused && m_pManager) m_pManager->SetFocus(nullptr);
}

void CControlUI::SetEnabled(bool enabled) {
    if (m_bEnabled == enabled) return;
    m_bEnabled = enabled;
    Invalidate();
}

// Only asks the manager. m_bFocused changes in DoEvent, when the focus events arrive.
void CControlUI::SetFocus() {
    if (m_pManager) m_pManager->SetFocus(this);
}

void CControlUI::SetFloat(bool isFloat) {
    if (m_bFloat == isFloat) return;
    m_bFloat = isFloat;
    NeedParentUpdate();
}

// Takes window pixels, already scaled. An inverted rectangle is collapsed to zero size so that
// GetWidth and GetHeight can't be negative.
void CControlUI::SetPos(RECT rc, bool needInvalidate) {
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    RECT old = m_rcItem;
    m_rcItem = rc;
    // Receiving a position is what completes a layout request, so the flag is cleared even when
    // the rectangle is unchanged.
    m_bUpdateNeeded = false;
    if (needInvalidate && m_pManager && !(old == rc)) {
        RECT u;
        // Both places need repainting: the old one to remove the control, the new one to show it.
        // Moving from 0,0,10,10 to 20,0,30,10 invalidates 0,0,30,10.
        UnionRect(&u, &old, &rc);
        m_pManager->Invalidate(u);
    }
}

// The offset is in pixels and isn't scaled. Going through the virtual SetPos means an override
// sees moves as well.
void CControlUI::Move(SIZE offset, bool needInvalidate) {
    RECT rc = m_rcItem;
    OffsetRect(&rc, offset.cx, offset.cy);
    SetPos(rc, needInvalidate);
}

void CControlUI::SetPadding(RECT rc) {
    if (!IsLayoutRect(rc) || m_rcPadding == rc) return;
    m_rcPadding = rc;
    NeedParentUpdate();
}

// A pos of 10,20,110,50 also sets the fixed size to 100 by 30. A width or height of zero or less
// leaves the earlier fixed value alone. Since "width" and "height" write the same fields,
// whichever attribute is applied last decides.
void CControlUI::SetFloatPos(RECT rc) {
    if (!IsLayoutRect(rc)) return;
    m_rcFloatPos = rc;
    if (rc.right - rc.left > 0) m_cxyFixed.cx = rc.right - rc.left;
    if (rc.bottom - rc.top > 0) m_cxyFixed.cy = rc.bottom - rc.top;
    NeedParentUpdate();
}

// Zero is accepted and means that the width isn't fixed; negative numbers are ignored, although
// other layout values may be negative.
void CControlUI::SetFixedWidth(int cx) {
    if (cx < 0 || cx > kMaxLayoutValue || cx == m_cxyFixed.cx) return;
    m_cxyFixed.cx = cx;
    NeedParentUpdate();
}

void CControlUI::SetFixedHeight(int cy) {
    if (cy < 0 || cy > kMaxLayoutValue || cy == m_cxyFixed.cy) return;
    m_cxyFixed.cy = cy;
    NeedParentUpdate();
}

// The minimum and maximum are stored independently: neither setter compares them with each other
// or adjusts the fixed size.
void CControlUI::SetMinWidth(int cx) {
    if (cx < 0 || cx > kMaxLayoutValue || cx == m_cxyMin.cx) return;
    m_cxyMin.cx = cx;
    NeedParentUpdate();
}

void CControlUI::SetMaxWidth(int cx) {
    if (cx < 0 || cx > kMaxLayoutValue || cx == m_cxyMax.cx) return;
    m_cxyMax.cx = cx;
    NeedParentUpdate();
}

void CControlUI::SetMinHeight(int cy) {
    if (cy < 0 || cy > kMaxLayoutValue || cy == m_cxyMin.cy) return;
    m_cxyMin.cy = cy;
    NeedParentUpdate();
}

void CControlUI::SetMaxHeight(int cy) {
    if (cy < 0 || cy > kMaxLayoutValue || cy == m_cxyMax.cy) return;
    m_cxyMax.cy = cy;
    NeedParentUpdate();
}

// Reports only the scaled fixed size. The available space is ignored and the limits aren't applied
// here.
SIZE CControlUI::EstimateSize(SIZE) { return SIZE{Scale(m_cxyFixed.cx), Scale(m_cxyFixed.cy)}; }

void CControlUI::SetBkColor(DWORD color) {
    if (color == m_dwBackColor) return;
    m_dwBackColor = color;
    Invalidate();
}

void CControlUI::SetBkImage(LPCTSTR image) {
    std::wstring s = image ? image : L"";
    if (s == m_sBkImage) return;
    m_sBkImage = s;
    Invalidate();
}

void CControlUI::SetForeImage(LPCTSTR image) {
    std::wstring s = image ? image : L"";
    if (s == m_sForeImage) return;
    m_sForeImage = s;
    Invalidate();
}

void CControlUI::SetForeColor(DWORD color) {
    if (color == m_dwForeColor) return;
    m_dwForeColor = color;
    Invalidate();
}

void CControlUI::SetBorderColor(DWORD color) {
    if (color == m_dwBorderColor) return;
    m_dwBorderColor = color;
    Invalidate();
}

void CControlUI::SetFocusBorderColor(DWORD color) {
    if (color == m_dwFocusBorderColor) return;
    m_dwFocusBorderColor = color;
    Invalidate();
}

void CControlUI::SetBorderSize(int size) {
    if (size < 0 || size > kMaxLayoutValue || size == m_nBorderSize) return;
    m_nBorderSize = size;
    Invalidate();
}

void CControlUI::SetBorderRound(SIZE round) {
    if (!IsLayoutSize(round)) return;
    m_cxyBorderRound = round;
    Invalidate();
}

// Clips to m_rcPaint, which DoPaint sets, so call this from a paint step. Without a manager the
// scale is 100, meaning unscaled.
bool CControlUI::DrawImage(HDC hDC, const std::wstring& image, LPCTSTR modify) {
    if (image.empty()) return false;
    int scale = m_pManager ? m_pManager->GetDPIObj()->GetScale() : 100;
    return CRenderEngine::DrawImageString(hDC, m_rcItem, m_rcPaint, image, modify ? modify : L"", scale);
}

// Narrows the area to what every ancestor leaves visible. A control at 0,80,100,120 in a parent at
// 0,0,100,100 invalidates 0,80,100,100, and one lying wholly outside an ancestor invalidates
// nothing.
void CControlUI::Invalidate() {
    if (!IsVisible() || !m_pManager) return;
    RECT rc = m_rcItem;
    for (CControlUI* p = m_pParent; p; p = p->m_pParent) {
        RECT parent = p->GetPos();
        if (!IntersectRect(&rc, &rc, &parent)) return;
    }
    m_pManager->Invalidate(rc);
}

// A hidden control isn't flagged, which is why a change of visibility is reported through the
// parent instead.
void CControlUI::NeedUpdate() {
    if (!IsVisible()) return;
    m_bUpdateNeeded = true;
    if (m_pManager) m_pManager->NeedUpdate();
}

// Used when a change can affect the space siblings get, so the parent lays out again. The parent
// also repaints, which covers the area of a control that has just been hidden and can no longer
// invalidate itself.
void CControlUI::NeedParentUpdate() {
    if (m_pParent) {
        m_pParent->NeedUpdate();
        m_pParent->Invalidate();
    } else {
        NeedUpdate();
    }
    // Needed when NeedUpdate returned early because its control is hidden: the manager still hears
    // that something changed.
    if (m_pManager) m_pManager->NeedUpdate();
}

// Each flag adds a condition that must hold before proc is called. With UIFIND_HITTEST, data must
// point to a POINT in window pixels; proc receives that same pointer.
CControlUI* CControlUI::FindControl(FINDCONTROLPROC proc, void* data, UINT flags) {
    if ((flags & UIFIND_VISIBLE) != 0 && !IsVisible()) return nullptr;
    if ((flags & UIFIND_ENABLED) != 0 && !IsEnabled()) return nullptr;
    if ((flags & UIFIND_HITTEST) != 0 &&
        (!m_bMouseEnabled || !PtInRect(&m_rcItem, *static_cast<const POINT*>(data)))) {
        return nullptr;
    }
    return proc(this, data);
}

void CControlUI::Init() {
    if (m_bInited) return;
    // Set before DoInit, so a nested call to Init made from there returns at once.
    m_bInited = true;
    DoInit();
}

// Cursor, focus and timer events end here, even without a manager. Everything else climbs the
// parent chain until some control handles it, and is dropped at the root.
void CControlUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UIEVENT_SETCURSOR:
            if (m_pManager) m_pManager->SetCursorShape(m_hCursor);
            return;
        case UIEVENT_SETFOCUS:
            m_bFocused = true;
            Invalidate();
            return;
        case UIEVENT_KILLFOCUS:
            m_bFocused = false;
            Invalidate();
            return;
        case UIEVENT_TIMER:
            if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TIMER, event.wParam, event.lParam);
            return;
        default:
            break;
    }
    if (m_pParent) m_pParent->DoEvent(event);
}

// Returns false before drawing anything, so the stop control itself isn't painted and the caller
// knows to end the pass.
bool CControlUI::Paint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) {
    if (pStopControl == this) return false;
    return DoPaint(hDC, rcPaint, pStopControl);
}

bool CControlUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI*) {
    // Lying outside the dirty area isn't a stop, so the result is still true and painting goes on
    // with other controls. The intersection is kept in m_rcPaint for the steps below.
    if (!IntersectRect(&m_rcPaint, &rcPaint, &m_rcItem)) return true;
    // The order is the stacking order: each step draws over the ones before it, so the border
    // stays on top of images and text.
    PaintBkColor(hDC);
    PaintBkImage(hDC);
    PaintStatusImage(hDC);
    PaintForeColor(hDC);
    PaintForeImage(hDC);
    PaintText(hDC);
    PaintBorder(hDC);
    return true;
}

void CControlUI::PaintBkColor(HDC hDC) {
    // Zero means no colour is set. Opaque black is still drawn, because "#000000" parses to
    // 0xFF000000.
    if (m_dwBackColor != 0) CRenderEngine::DrawColor(hDC, m_rcPaint, GetAdjustColor(m_dwBackColor));
}

void CControlUI::PaintBkImage(HDC hDC) {
    if (!m_sBkImage.empty()) DrawImage(hDC, m_sBkImage);
}

// An empty step for derived controls that show a state, drawn between the background and the
// foreground.
void CControlUI::PaintStatusImage(HDC) {}

void CControlUI::PaintForeColor(HDC hDC) {
    if (m_dwForeColor != 0) CRenderEngine::DrawColor(hDC, m_rcItem, GetAdjustColor(m_dwForeColor));
}

void CControlUI::PaintForeImage(HDC hDC) {
    if (!m_sForeImage.empty()) DrawImage(hDC, m_sForeImage);
}

void CControlUI::PaintText(HDC) {}

void CControlUI::PaintBorder(HDC hDC) {
    if (m_nBorderSize <= 0) return;
    // The focus colour applies only when it is set; otherwise a focused control keeps its normal
    // border.
    DWORD color = (m_bFocused && m_dwFocusBorderColor != 0) ? m_dwFocusBorderColor : m_dwBorderColor;
    if (color == 0) return;
    // Outlines the whole control and not m_rcPaint, since outlining only the dirty part would draw
    // edges through the middle of the control.
    CRenderEngine::DrawRect(hDC, m_rcItem, Scale(m_nBorderSize), GetAdjustColor(color));
}

int CControlUI::Scale(int v) const { return m_pManager ? m_pManager->GetDPIObj()->Scale(v) : v; }

RECT CControlUI::ScaleRect(RECT rc) const { return m_pManager ? m_pManager->GetDPIObj()->Scale(rc) : rc; }

// Returns true for both pointer events even when nothing changed, as when the pointer enters a
// disabled control. A control enabled while the pointer is already over it turns hot only at the
// next enter event.
bool TrackHotState(CControlUI& control, UINT& state, const TEventUI& event) {
    if (event.Type == UIEVENT_MOUSEENTER) {
        if (control.IsEnabled()) {
            state |= UISTATE_HOT;
            control.Invalidate();
        }
        return true;
    }
    if (event.Type == UIEVENT_MOUSELEAVE) {
        // Doesn't ask whether the control is enabled, so one that was disabled while hot still
        // loses the flag when the pointer leaves.
        if ((state & UISTATE_HOT) != 0) {
            state &= ~UISTATE_HOT;
            control.Invalidate();
        }
        return true;
    }
    return false;
}

}  // namespace DuiLib
