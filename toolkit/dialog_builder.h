// CDialogBuilder: builds a control tree from a layout.
//
// A layout is XML: either a "Window" root (its attributes set the window: size, caption,
// sizebox, roundcorner, mininfo, maxinfo; its children "Font" and "Default" fill the
// manager's font table and default attributes) whose other children are the controls, or
// a single control element as root (a panel). Each element's tag names its control
// ("VerticalLayout", "Button", ...); tags the toolkit does not know go to the callback's
// CreateControl, and an element nobody knows is skipped with a trace line. The tag's
// default attributes apply first, then the element's own, in order; children of a
// container element become its children. A child its container does not take (a Combo
// takes only list items, a List one header) is deleted with its subtree, with a trace
// line.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/control_ui.h"

namespace DuiLib {

class CPaintManagerUI;

class IDialogBuilderCallback {
public:
    // The control for a layout tag the toolkit does not know, or null.
    virtual CControlUI* CreateControl(LPCTSTR pstrClass) = 0;

protected:
    ~IDialogBuilderCallback() = default;
};

class CDialogBuilder {
public:
    // xml is the layout text itself (it begins with '<'), a layout id of the skin index
    // ("XML_MSG"), or a skin file path ("xml/msg.xml"). Window attributes, fonts and
    // defaults go to pm (which may be null for a plain tree). With a parent the built root
    // is added to it (and initialised with it when the parent is attached). Returns the
    // root control, or null when the layout cannot be read or parsed (a trace line says
    // why), holds no control, or the parent is no container or does not take the root
    // (which is then deleted).
    CControlUI* Create(const std::wstring& xml, LPCTSTR type = nullptr, IDialogBuilderCallback* callback = nullptr,
                       CPaintManagerUI* pm = nullptr, CControlUI* parent = nullptr);

    // A stock control for a layout tag ("Button"), or null when the tag is not stock.
    static CControlUI* CreateStockControl(const std::wstring& tag);

    // One attribute of a layout's Window element, as the builder applies each of them (a
    // table of {name, setter}, names in any case): "size", "mininfo", "maxinfo" and
    // "roundcorner" ("cx,cy", not negative), "caption" and "sizebox" ("l,t,r,b"),
    // "defaultfontcolor" and "disabledfontcolor". Numbers are layout numbers
    // (control_ui.h). False with a trace line, pm unchanged, for an unknown name or a
    // value that does not parse.
    static bool SetWindowAttribute(CPaintManagerUI& pm, std::wstring_view name, std::wstring_view value);

    // A Font element's attributes ("id" required, not negative; "name"; "size" 1 ..
    // kMaxFontSize; "bold", "underline", "italic", "default"): adds the font to pm's
    // table. The element is taken whole or not at all: false with a trace line, pm
    // unchanged, when an attribute is unknown or its value does not parse, or the id is
    // missing.
    static bool AddFont(CPaintManagerUI& pm, const std::vector<std::pair<std::wstring, std::wstring>>& attributes);
    static constexpr int kMaxFontSize = 1000;

    // Why the last Create returned null.
    const std::wstring& GetLastErrorMessage() const { return m_sError; }

private:
    std::wstring m_sError;
};

}  // namespace DuiLib
