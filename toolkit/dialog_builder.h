// CDialogBuilder: builds a control tree from a layout.
//
// A layout is XML: either a "Window" root (its attributes set the window: size, caption,
// sizebox, roundcorner, mininfo, maxinfo; its children "Font" and "Default" fill the
// manager's font table and default attributes) whose other children are the controls, or
// a single control element as root (a panel). Each element's tag names its control
// ("VerticalLayout", "Button", ...); tags the toolkit does not know go to the callback's
// CreateControl, and an element nobody knows is skipped with a trace line. The tag's
// default attributes apply first, then the element's own, in order; children of a
// container element become its children.
#pragma once

#include <string>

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
    // why) or holds no control.
    CControlUI* Create(const std::wstring& xml, LPCTSTR type = nullptr, IDialogBuilderCallback* callback = nullptr,
                       CPaintManagerUI* pm = nullptr, CControlUI* parent = nullptr);

    // A stock control for a layout tag ("Button"), or null when the tag is not stock.
    static CControlUI* CreateStockControl(const std::wstring& tag);

    // Why the last Create returned null.
    const std::wstring& GetLastErrorMessage() const { return m_sError; }

private:
    std::wstring m_sError;
};

}  // namespace DuiLib
