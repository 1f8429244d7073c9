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
    int line = 0;

    const std::wstring* Find(std::wstring_view attr) const {
        for (auto& [n, v] : attributes)
            if (NameIs(std::wstring_view(n), attr)) return &v;
        return nullptr;
    }
};

constexpr int kMaxDepth = 64;

std::wstring FromQ(QStringView s) { return s.toString().toStdWString(); }

// Parses the document into a tree of elements; null (with a message) on error.
std::unique_ptr<Node> ParseDocument(const std::string& bytes, std::wstring& error) {
    QXmlStreamReader reader(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    std::unique_ptr<Node> root;
    std::vector<Node*> stack;
    while (!reader.atEnd()) {
        QXmlStreamReader::TokenType t = reader.readNext();
        if (t == QXmlStreamReader::StartElement) {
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
    if (reader.hasError()) {
        error = L"XML error at line " + std::to_wstring(reader.lineNumber()) + L": " +
                reader.errorString().toStdWString();
        return nullptr;
    }
    if (!root) error = L"no root element";
    return root;
}

using Factory = std::function<CControlUI*()>;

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

std::wstring Lower(std::wstring s) {
    for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
    return s;
}

class Builder {
public:
    Builder(IDialogBuilderCallback* cb, CPaintManagerUI* pm) : m_cb(cb), m_pm(pm) {}

    void ApplyWindow(const Node& window) {
        for (auto& [name, value] : window.attributes) {
            if (!m_pm) break;
            SIZE sz{};
            RECT rc{};
            if (NameIs(std::wstring_view(name), L"size") && ParseSize(value, sz)) {
                m_pm->SetInitSize(sz.cx, sz.cy);
            } else if (NameIs(std::wstring_view(name), L"caption") && ParseRect(value, rc)) {
                m_pm->SetCaptionRect(rc);
            } else if (NameIs(std::wstring_view(name), L"sizebox") && ParseRect(value, rc)) {
                m_pm->SetSizeBox(rc);
            } else if (NameIs(std::wstring_view(name), L"roundcorner") && ParseSize(value, sz)) {
                m_pm->SetRoundCorner(sz.cx, sz.cy);
            } else if (NameIs(std::wstring_view(name), L"mininfo") && ParseSize(value, sz)) {
                m_pm->SetMinInfo(sz.cx, sz.cy);
            } else if (NameIs(std::wstring_view(name), L"maxinfo") && ParseSize(value, sz)) {
                m_pm->SetMaxInfo(sz.cx, sz.cy);
            } else if (NameIs(std::wstring_view(name), L"defaultfontcolor") && ParseColor(value, m_color)) {
                m_pm->SetDefaultFontColor(m_color);
            } else if (NameIs(std::wstring_view(name), L"disabledfontcolor") && ParseColor(value, m_color)) {
                m_pm->SetDefaultDisabledColor(m_color);
            } else {
                DuiTrace("Window: unknown attribute or bad value %ls=\"%ls\"\n", name.c_str(), value.c_str());
            }
        }
    }

    void ApplyFont(const Node& node) {
        if (!m_pm) return;
        TFontInfo info;
        int id = -1;
        bool isDefault = false;
        bool ok = true;
        for (auto& [name, value] : node.attributes) {
            std::wstring_view n(name);
            if (NameIs(n, L"id")) ok = ok && ParseInt(value, id);
            else if (NameIs(n, L"name")) info.sFontName = value;
            else if (NameIs(n, L"size")) ok = ok && ParseInt(value, info.iSize);
            else if (NameIs(n, L"bold")) ok = ok && ParseBool(value, info.bBold);
            else if (NameIs(n, L"underline")) ok = ok && ParseBool(value, info.bUnderline);
            else if (NameIs(n, L"italic")) ok = ok && ParseBool(value, info.bItalic);
            else if (NameIs(n, L"default")) ok = ok && ParseBool(value, isDefault);
            else ok = false;
        }
        if (!ok || id < 0 || info.iSize <= 0) {
            DuiTrace("Font element at line %d ignored: bad attributes\n", node.line);
            return;
        }
        m_pm->AddFont(id, info, isDefault);
    }

    void ApplyDefault(const Node& node) {
        const std::wstring* name = node.Find(L"name");
        const std::wstring* value = node.Find(L"value");
        if (!m_pm || !name || !value) {
            DuiTrace("Default element at line %d ignored: needs name and value\n", node.line);
            return;
        }
        m_pm->AddDefaultAttributeList(*name, *value);
    }

    CControlUI* BuildControl(const Node& node) {
        CControlUI* control = CDialogBuilder::CreateStockControl(node.name);
        if (!control && m_cb) control = m_cb->CreateControl(node.name.c_str());
        if (!control) {
            DuiTrace("layout: unknown control <%ls> at line %d skipped\n", node.name.c_str(), node.line);
            return nullptr;
        }
        if (m_pm) {
            std::wstring defaults = m_pm->GetDefaultAttributeList(node.name);
            if (!defaults.empty()) control->ApplyAttributeList(defaults.c_str());
        }
        for (auto& [name, value] : node.attributes) control->SetAttribute(name.c_str(), value.c_str());
        if (!node.children.empty()) {
            auto* container = static_cast<CContainerUI*>(control->GetInterface(L"Container"));
            if (!container) {
                DuiTrace("layout: <%ls> at line %d holds no children; its elements are skipped\n",
                         node.name.c_str(), node.line);
            } else {
                for (auto& child : node.children) {
                    if (CControlUI* c = BuildControl(*child)) container->Add(c);
                }
            }
        }
        return control;
    }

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
    DWORD m_color = 0;
};

}  // namespace

CControlUI* CDialogBuilder::CreateStockControl(const std::wstring& tag) {
    auto& table = StockControls();
    auto it = table.find(Lower(tag));
    return it == table.end() ? nullptr : it->second();
}

CControlUI* CDialogBuilder::Create(const std::wstring& xml, LPCTSTR, IDialogBuilderCallback* callback,
                                   CPaintManagerUI* pm, CControlUI* parent) {
    m_sError.clear();
    std::string bytes;
    if (!xml.empty() && xml[0] == L'<') {
        QByteArray utf8 = QString::fromStdWString(xml).toUtf8();
        bytes.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    } else {
        CResourceManager* rm = CResourceManager::GetInstance();
        std::wstring path = rm->GetXmlPath(xml);
        if (path.empty()) path = xml;
        if (!rm->ReadFile(path, bytes)) {
            m_sError = L"cannot read layout " + xml;
            DuiTrace("%ls\n", m_sError.c_str());
            return nullptr;
        }
    }
    std::unique_ptr<Node> root = ParseDocument(bytes, m_sError);
    if (!root) {
        DuiTrace("layout %ls: %ls\n", xml.size() > 64 ? L"(text)" : xml.c_str(), m_sError.c_str());
        return nullptr;
    }
    Builder builder(callback, pm);
    CControlUI* control = builder.Build(*root);
    if (!control) {
        m_sError = L"layout holds no control";
        return nullptr;
    }
    if (parent) {
        auto* container = static_cast<CContainerUI*>(parent->GetInterface(L"Container"));
        if (container) {
            container->Add(control);
        } else {
            DuiTrace("layout: parent is no container; the panel is not attached\n");
        }
    }
    return control;
}

}  // namespace DuiLib
