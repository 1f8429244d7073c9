/*
 * Turns layout XML into a tree of controls. The text is first read whole into a tree of nodes, so
 * a malformed document fails before a control is created or the paint manager is touched. The
 * builder then walks the nodes, handing window attributes, fonts and defaults to the manager and
 * creating controls recursively. Children are handled in document order, so a Default element
 * reaches only the controls built after it. Window and Font attributes go through constant tables
 * of names and setters, which the public static functions use too. A created control belongs to
 * the container that accepts it, and a root without a parent belongs to the caller.
 */
#include "toolkit/dialog_builder.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QXmlStreamReader>

#include "toolkit/button_ui.h"
#include "toolkit/combo_ui.h"
#include "toolkit/container_ui.h"
#include "toolkit/edit_ui.h"
#include "toolkit/label_ui.h"
#include "toolkit/list_ui.h"
#include "toolkit/menu_wnd.h"
#include "toolkit/option_ui.h"
#include "toolkit/paint_manager.h"
#include "toolkit/progress_ui.h"
#include "toolkit/resource_manager.h"
#include "toolkit/slider_ui.h"

namespace DuiLib {

namespace {

// A parsed element.
struct Node {
    std::wstring name;
    std::vector<std::pair<std::wstring, std::wstring>> attributes;
    std::vector<std::unique_ptr<Node>> children;
    // Where the reader stood just after the start tag; used only in trace lines.
    int line = 0;

    // The first match wins. The pointer leads into this node's own vector, so it lasts as long as
    // the node is unchanged. Null means absent; an attribute written with an empty value still
    // gives a pointer.
    const std::wstring* Find(std::wstring_view attr) const {
        for (auto& [n, v] : attributes)
            if (NameIs(std::wstring_view(n), attr)) return &v;
        return nullptr;
    }
};

// Bounds the recursion in BuildControl, and in the destruction of nested nodes, as well as the
// parse.
constexpr int kMaxDepth = 64;

// Copies the characters, because the views the reader hands out last only until it reads the next
// token.
std::wstring FromQ(QStringView s) { return s.toString().toStdWString(); }

// Parses the document into a tree of elements; null (with a message) on error.
std::unique_ptr<Node> ParseDocument(const std::string& bytes, std::wstring& error) {
    QXmlStreamReader reader(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    std::unique_ptr<Node> root;
    // The open elements, root first. These pointers own nothing: the nodes belong to root and to
    // their parents' vectors, and stay put when a vector grows because each node is its own
    // allocation.
    std::vector<Node*> stack;
    // atEnd also turns true after a syntax error, so bad input leaves the loop here and is told
    // apart by hasError below.
    while (!reader.atEnd()) {
        QXmlStreamReader::TokenType t = reader.readNext();
        if (t == QXmlStreamReader::StartElement) {
            // Tested before the push: 64 nested elements pass, and a start tag inside the 64th
            // fails.
            if (static_cast<int>(stack.size()) >= kMaxDepth) {
                error = L"layout nested too deeply";
                return nullptr;
            }
            auto node = std::make_unique<Node>();
            node->name = FromQ(reader.name());
            node->line = static_cast<int>(reader.lineNumber());
            for (const QXmlStreamAttribute& a : reader.attributes()) {
                node->attributes.emplace_back(FromQ(a.name()), FromQ(a.value()));
            }
            // Taken before the node is moved into its owner, since node is null afterwards and the
            // stack still needs the address.
            Node* raw = node.get();
            if (stack.empty()) {
                if (root) {
                    error = L"more than one root element";
                    return nullptr;
                }
                root = std::move(node);
            } else {
                stack.back()->children.push_back(std::move(node));
            }
            stack.push_back(raw);
        } else if (t == QXmlStreamReader::EndElement) {
            if (!stack.empty()) stack.pop_back();
        }
    }
    // Comes before the root is used, because a document that breaks off halfway has already
    // produced one. The partial tree is freed on return.
    if (reader.hasError()) {
        error = L"XML error at line " + std::to_wstring(reader.lineNumber()) + L": " +
                reader.errorString().toStdWString();
        return nullptr;
    }
    if (!root) error = L"no root element";
    return root;
}

using Factory = std::function<CControlUI*()>;

// The table is built on the first call and shared from then on. Each factory returns a new heap
// object that the caller owns.
const std::map<std::wstring, Factory>& StockControls() {
    // Tags compare without regard to case (keys are lower case).
    static const std::map<std::wstring, Factory> table = {
        {L"control", [] { return new CControlUI; }},
        {L"container", [] { return new CContainerUI; }},
        {L"verticallayout", [] { return new CVerticalLayoutUI; }},
        {L"horizontallayout", [] { return new CHorizontalLayoutUI; }},
        {L"tablayout", [] { return new CTabLayoutUI; }},
        {L"label", [] { return new CLabelUI; }},
        {L"text", [] { return new CTextUI; }},
        {L"button", [] { return new CButtonUI; }},
        {L"option", [] { return new COptionUI; }},
        {L"checkbox", [] { return new CCheckBoxUI; }},
        {L"progress", [] { return new CProgressUI; }},
        {L"edit", [] { return new CEditUI; }},
        {L"slider", [] { return new CSliderUI; }},
        {L"combo", [] { return new CComboUI; }},
        {L"list", [] { return new CListUI; }},
        {L"listheader", [] { return new CListHeaderUI; }},
        {L"listheaderitem", [] { return new CListHeaderItemUI; }},
        {L"listlabelelement", [] { return new CListLabelElementUI; }},
        {L"listcontainerelement", [] { return new CListContainerElementUI; }},
        {L"menu", [] { return new CMenuUI; }},
        {L"menuelement", [] { return new CMenuElementUI; }},
    };
    return table;
}

// Works on its own copy, so the tag in the node keeps its spelling for trace lines and the
// callback.
std::wstring Lower(std::wstring s) {
    for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

// Setter builders for the tables below: each parses the whole value and applies it only
// when it parses.
template <class Apply>
bool WithSize(std::wstring_view value, Apply apply) {
    // A pair that parses but has a negative part, such as "300,-1", is refused whole, so the
    // setter never sees it. Zero is accepted.
    SIZE sz{};
    if (!ParseSize(value, sz) || sz.cx < 0 || sz.cy < 0) return false;
    apply(sz);
    return true;
}

// Unlike WithSize, this makes no sign check: what ParseRect accepts reaches the setter as it is.
template <class Apply>
bool WithRect(std::wstring_view value, Apply apply) {
    RECT rc{};
    if (!ParseRect(value, rc)) return false;
    apply(rc);
    return true;
}

template <class Apply>
bool WithColor(std::wstring_view value, Apply apply) {
    DWORD color = 0;
    if (!ParseColor(value, color)) return false;
    apply(color);
    return true;
}

// The Window element's attributes, one line each (name, setter).
struct WindowAttribute {
    const wchar_t* name;
    // A plain function pointer, to which a lambda without captures converts; this lets the table
    // be constexpr. False means the value was refused and nothing was set.
    bool (*set)(CPaintManagerUI& pm, std::wstring_view value);
};

// A new attribute needs only an entry here. The inner lambdas may capture pm by reference because
// the With helpers call them before returning and do not keep them.
constexpr WindowAttribute kWindowAttributes[] = {
    {L"size", [](CPaintManagerUI& pm, std::wstring_view v) {
         return WithSize(v, [&](SIZE sz) { pm.SetInitSize(sz.cx, sz.cy); });
     }},
    {L"caption", [](CPaintManagerUI& pm, std::wstring_view v) {
         return WithRect(v, [&](RECT rc) { pm.SetCaptionRect(rc); });
     }},
    {L"sizebox", [](CPaintManagerUI& pm, std::wstring_view v) {
         return WithRect(v, [&](RECT rc) { pm.SetSizeBox(rc); });
     }},
    {L"roundcorner", [](CPaintManagerUI& pm, std::wstring_view v) {
         return WithSize(v, [&](SIZE sz) { pm.SetRoundCorner(sz.cx, sz.cy); });
     }},
    {L"mininfo", [](CPaintManagerUI& pm, std::wstring_view v) {
         return WithSize(v, [&](SIZE sz) { pm.SetMinInfo(sz.cx, sz.cy); });
     }},
    {L"maxinfo", [](CPaintManagerUI& pm, std::wstring_view v) {
         return WithSize(v, [&](SIZE sz) { pm.SetMaxInfo(sz.cx, sz.cy); });
     }},
    {L"defaultfontcolor", [](CPaintManagerUI& pm, std::wstring_view v) {
         return WithColor(v, [&](DWORD c) { pm.SetDefaultFontColor(c); });
     }},
    {L"disabledfontcolor", [](CPaintManagerUI& pm, std::wstring_view v) {
         return WithColor(v, [&](DWORD c) { pm.SetDefaultDisabledColor(c); });
     }},
};

// A Font element as it is read, before it reaches the manager.
struct FontDraft {
    // -1 stands for "no id given". The id setter accepts only 0 and up, so AddFont can tell the
    // two apart.
    int id = -1;
    bool isDefault = false;
    TFontInfo info;
};

// The Font element's attributes, one line each (name, setter).
struct FontAttribute {
    const wchar_t* name;
    bool (*set)(FontDraft& font, std::wstring_view value);
};

// The setters write to the draft alone, so a refused value cannot leave a half-filled font in the
// manager.
constexpr FontAttribute kFontAttributes[] = {
    {L"id", [](FontDraft& f, std::wstring_view v) {
         // Parsed into a local first, so a negative number does not overwrite the draft's id.
         int id = 0;
         if (!ParseInt(v, id) || id < 0) return false;
         f.id = id;
         return true;
     }},
    {L"name", [](FontDraft& f, std::wstring_view v) {
         f.info.sFontName = std::wstring(v);
         return true;
     }},
    {L"size", [](FontDraft& f, std::wstring_view v) {
         int size = 0;
         // Both ends of the range count: 1 and 1000 pass, 0 and 1001 are refused.
         if (!ParseInt(v, size) || size <= 0 || size > CDialogBuilder::kMaxFontSize) return false;
         f.info.iSize = size;
         return true;
     }},
    {L"bold", [](FontDraft& f, std::wstring_view v) { return ParseBool(v, f.info.bBold); }},
    {L"underline", [](FontDraft& f, std::wstring_view v) { return ParseBool(v, f.info.bUnderline); }},
    {L"italic", [](FontDraft& f, std::wstring_view v) { return ParseBool(v, f.info.bItalic); }},
    {L"default", [](FontDraft& f, std::wstring_view v) { return ParseBool(v, f.isDefault); }},
};

// Serves a single Create call. Both pointers are borrowed and may be null: without a manager,
// window attributes, fonts and defaults have no effect, and without a callback a tag that is not
// stock yields no control.
class Builder {
public:
    Builder(IDialogBuilderCallback* cb, CPaintManagerUI* pm) : m_cb(cb), m_pm(pm) {}

    // The result of each call is ignored on purpose of tolerance: a bad attribute is traced by
    // SetWindowAttribute and the rest still apply.
    void ApplyWindow(const Node& window) {
        if (!m_pm) return;
        for (auto& [name, value] : window.attributes) CDialogBuilder::SetWindowAttribute(*m_pm, name, value);
    }

    // AddFont traces what was wrong with the element; the line number is added here because
    // AddFont does not know it.
    void ApplyFont(const Node& node) {
        if (!m_pm) return;
        if (!CDialogBuilder::AddFont(*m_pm, node.attributes)) {
            DuiTrace("Font element at line %d ignored\n", node.line);
        }
    }

    // An empty value is accepted, since Find returns null only when the attribute is absent.
    void ApplyDefault(const Node& node) {
        const std::wstring* name = node.Find(L"name");
        const std::wstring* value = node.Find(L"value");
        if (!m_pm || !name || !value) {
            DuiTrace("Default element at line %d ignored: needs name and value\n", node.line);
            return;
        }
        m_pm->AddDefaultAttributeList(*name, *value);
    }

    // Works depth first: a control gets its defaults, then its own attributes, then its children,
    // and a child is complete with its subtree before its container sees it. The caller owns the
    // result. Null means the tag is unknown, and then the elements inside it are not visited
    // either.
    CControlUI* BuildControl(const Node& node) {
        CControlUI* control = CDialogBuilder::CreateStockControl(node.name);
        // Stock tags are tried first, so the callback cannot replace a stock control.
        if (!control && m_cb) control = m_cb->CreateControl(node.name.c_str());
        if (!control) {
            DuiTrace("layout: unknown control <%ls> at line %d skipped\n", node.name.c_str(), node.line);
            return nullptr;
        }
        if (m_pm) {
            // Must precede the element's own attributes, which then have the last word: with a
            // default width of 100 and an own width of 80, the 80 is set second.
            std::wstring defaults = m_pm->GetDefaultAttributeList(node.name);
            if (!defaults.empty()) control->ApplyAttributeList(defaults.c_str());
        }
        for (auto& [name, value] : node.attributes) control->SetAttribute(name.c_str(), value.c_str());
        if (!node.children.empty()) {
            // GetInterface returns an untyped pointer, so the cast holds only if a control that
            // answers to "Container" returns its CContainerUI address.
            auto* container = static_cast<CContainerUI*>(control->GetInterface(L"Container"));
            if (!container) {
                DuiTrace("layout: <%ls> at line %d holds no children; its elements are skipped\n",
                         node.name.c_str(), node.line);
            } else {
                for (auto& child : node.children) {
                    // Null here means an unknown tag, already traced; the loop goes on with the
                    // next sibling.
                    CControlUI* c = BuildControl(*child);
                    if (c && !container->Add(c)) {
                        // The container does not hold this kind of child (a Combo takes
                        // only list items, a List one header): it goes with its subtree.
                        DuiTrace("layout: <%ls> at line %d does not take <%ls> at line %d; it is dropped\n",
                                 node.name.c_str(), node.line, child->name.c_str(), child->line);
                        delete c;
                    }
                }
            }
        }
        return control;
    }

    // A root other than Window is itself the control. Under Window the first child that yields a
    // control wins: if the first candidate has an unknown tag, first stays null and the next one
    // gets its turn. Once there is a control, later candidates are traced without being built.
    CControlUI* Build(const Node& root) {
        if (!NameIs(std::wstring_view(root.name), L"Window")) return BuildControl(root);
        ApplyWindow(root);
        CControlUI* first = nullptr;
        for (auto& child : root.children) {
            std::wstring_view tag(child->name);
            if (NameIs(tag, L"Font")) {
                ApplyFont(*child);
            } else if (NameIs(tag, L"Default")) {
                ApplyDefault(*child);
            } else if (NameIs(tag, L"Image") || NameIs(tag, L"Style")) {
                // Image preloads and styles carry nothing the toolkit needs.
            } else if (!first) {
                first = BuildControl(*child);
            } else {
                DuiTrace("layout: second root control <%ls> at line %d skipped\n", child->name.c_str(), child->line);
            }
        }
        return first;
    }

private:
    IDialogBuilderCallback* m_cb;
    CPaintManagerUI* m_pm;
};

}  // namespace

// Stops at the first entry whose name matches, so a refused value is reported as a bad value and
// not as an unknown attribute.
bool CDialogBuilder::SetWindowAttribute(CPaintManagerUI& pm, std::wstring_view name, std::wstring_view value) {
    for (const WindowAttribute& a : kWindowAttributes) {
        if (!NameIs(name, std::wstring_view(a.name))) continue;
        if (a.set(pm, value)) return true;
        // The views need not end in a null character, which %ls requires, hence the temporary
        // strings.
        DuiTrace("Window: bad value for %ls: \"%ls\"\n", std::wstring(name).c_str(), std::wstring(value).c_str());
        return false;
    }
    DuiTrace("Window: unknown attribute %ls=\"%ls\"\n", std::wstring(name).c_str(), std::wstring(value).c_str());
    return false;
}

// Collects everything in a draft and calls the manager once at the end, so each early return
// leaves it untouched. If an attribute is repeated, the later value replaces the earlier one.
bool CDialogBuilder::AddFont(CPaintManagerUI& pm,
                             const std::vector<std::pair<std::wstring, std::wstring>>& attributes) {
    FontDraft font;
    for (auto& [name, value] : attributes) {
        const FontAttribute* found = nullptr;
        for (const FontAttribute& a : kFontAttributes)
            if (NameIs(std::wstring_view(name), std::wstring_view(a.name))) found = &a;
        if (!found) {
            DuiTrace("Font: unknown attribute %ls=\"%ls\"\n", name.c_str(), value.c_str());
            return false;
        }
        if (!found->set(font, value)) {
            DuiTrace("Font: bad value for %ls: \"%ls\"\n", name.c_str(), value.c_str());
            return false;
        }
    }
    if (font.id < 0) {
        DuiTrace("Font: no id\n");
        return false;
    }
    pm.AddFont(font.id, font.info, font.isDefault);
    return true;
}

CControlUI* CDialogBuilder::CreateStockControl(const std::wstring& tag) {
    auto& table = StockControls();
    auto it = table.find(Lower(tag));
    return it == table.end() ? nullptr : it->second();
}

CControlUI* CDialogBuilder::Create(const std::wstring& xml, LPCTSTR, IDialogBuilderCallback* callback,
                                   CPaintManagerUI* pm, CControlUI* parent) {
    // The message describes this call only, so one left by an earlier failure must go.
    m_sError.clear();
    std::string bytes;
    // Only the very first character decides: text that starts with a blank is looked up as a
    // layout id or path.
    if (!xml.empty() && xml[0] == L'<') {
        QByteArray utf8 = QString::fromStdWString(xml).toUtf8();
        bytes.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    } else {
        CResourceManager* rm = CResourceManager::GetInstance();
        std::wstring path = rm->GetXmlPath(xml);
        // A name the skin index does not resolve is tried as a file path itself.
        if (path.empty()) path = xml;
        if (!rm->ReadFile(path, bytes)) {
            m_sError = L"cannot read layout " + xml;
            DuiTrace("%ls\n", m_sError.c_str());
            return nullptr;
        }
    }
    std::unique_ptr<Node> root = ParseDocument(bytes, m_sError);
    if (!root) {
        // A long argument is probably the layout text itself, so beyond 64 characters a
        // placeholder is traced in its place.
        DuiTrace("layout %ls: %ls\n", xml.size() > 64 ? L"(text)" : xml.c_str(), m_sError.c_str());
        return nullptr;
    }
    Builder builder(callback, pm);
    CControlUI* control = builder.Build(*root);
    // Window attributes, fonts and defaults have reached pm by now, and returning null does not
    // take them back.
    if (!control) {
        m_sError = L"layout holds no control";
        return nullptr;
    }
    // The root is added last, so the parent receives a finished tree. From then on the parent's
    // container owns it, and the returned pointer is only for the caller's use.
    if (parent) {
        auto* container = static_cast<CContainerUI*>(parent->GetInterface(L"Container"));
        if (!container || !container->Add(control)) {
            // Nobody would own the panel: it goes.
            m_sError = container ? L"the parent does not take the panel" : L"the parent is no container";
            DuiTrace("layout: %ls; the panel is dropped\n", m_sError.c_str());
            delete control;
            return nullptr;
        }
    }
    return control;
}

}  // namespace DuiLib
