// Message maps: a window (or a notification page) routes notifications through a table
// of {notification type, control name (empty = any control), handler}, walked from the
// class's own table to its base classes' tables; the first matching entry handles the
// notification.
//
//     class CMyWnd : public DuiLib::WindowImplBase {
//         DUI_DECLARE_MESSAGE_MAP(CMyWnd)
//         void OnClick(DuiLib::TNotifyUI& msg) override;
//         void OnOkSelected(DuiLib::TNotifyUI& msg);
//     };
//     DUI_BEGIN_MESSAGE_MAP(CMyWnd, DuiLib::WindowImplBase)
//         DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, OnClick)
//         DUI_ON_MSGTYPE_CTRNAME(DUI_MSGTYPE_SELECTCHANGED, L"ok_option", OnOkSelected)
//     DUI_END_MESSAGE_MAP()
//
// A class without a map of its own (or whose map has no matching entry) falls through to
// its base's map: WindowImplBase's routes "click" to the virtual OnClick.
//
// Notification pages: a CNotifyPump registered with AddVirtualWnd(name, page) receives
// the notifications of controls whose "virtualwnd" attribute (or an ancestor's) is name.
#pragma once

#include <map>
#include <string>

#include "toolkit/paint_manager.h"

namespace DuiLib {

class CNotifyPump;
using DUI_PMSG = void (*)(CNotifyPump*, TNotifyUI&);

struct DUI_MSGMAP_ENTRY {
    LPCTSTR sMsgType;   // null ends the table
    LPCTSTR sCtrlName;  // empty: any control
    DUI_PMSG pfn;
};

struct DUI_MSGMAP {
    const DUI_MSGMAP* (*pfnGetBaseMap)();  // null for the root
    const DUI_MSGMAP_ENTRY* lpEntries;
};

class CNotifyPump {
public:
    CNotifyPump() = default;
    virtual ~CNotifyPump() = default;

    // Registers a page for the controls of virtual window name; false if taken.
    bool AddVirtualWnd(const std::wstring& name, CNotifyPump* page);
    bool RemoveVirtualWnd(const std::wstring& name);
    // Routes msg: to the page of its virtual window first, else through this object's
    // map. Returns true when an entry handled it.
    bool NotifyPump(TNotifyUI& msg);
    // Walks this object's map chain only.
    bool LoopDispatch(TNotifyUI& msg);

    virtual const DUI_MSGMAP* GetMessageMap() const { return nullptr; }
    static const DUI_MSGMAP* GetThisMessageMap() { return nullptr; }

private:
    std::map<std::wstring, CNotifyPump*> m_virtualWnds;
};

}  // namespace DuiLib

#define DUI_DECLARE_MESSAGE_MAP(theClass)                 \
private:                                                  \
    using _DuiSelf = theClass;                            \
    static const DuiLib::DUI_MSGMAP_ENTRY _messageEntries[]; \
    static const DuiLib::DUI_MSGMAP messageMap;           \
    static const DuiLib::DUI_MSGMAP* _GetBaseMessageMap(); \
                                                          \
public:                                                   \
    static const DuiLib::DUI_MSGMAP* GetThisMessageMap(); \
    const DuiLib::DUI_MSGMAP* GetMessageMap() const override;

#define DUI_BEGIN_MESSAGE_MAP(theClass, baseClass)                                                          \
    const DuiLib::DUI_MSGMAP* theClass::_GetBaseMessageMap() { return baseClass::GetThisMessageMap(); }     \
    const DuiLib::DUI_MSGMAP* theClass::GetThisMessageMap() { return &theClass::messageMap; }               \
    const DuiLib::DUI_MSGMAP* theClass::GetMessageMap() const { return &theClass::messageMap; }             \
    const DuiLib::DUI_MSGMAP theClass::messageMap = {&theClass::_GetBaseMessageMap, &theClass::_messageEntries[0]}; \
    const DuiLib::DUI_MSGMAP_ENTRY theClass::_messageEntries[] = {

#define DUI_ON_MSGTYPE(msgtype, memberFxn)                                          \
    {msgtype, L"", [](DuiLib::CNotifyPump* p, DuiLib::TNotifyUI& m) { static_cast<_DuiSelf*>(p)->memberFxn(m); }},

#define DUI_ON_MSGTYPE_CTRNAME(msgtype, ctrname, memberFxn)                        \
    {msgtype, ctrname, [](DuiLib::CNotifyPump* p, DuiLib::TNotifyUI& m) { static_cast<_DuiSelf*>(p)->memberFxn(m); }},

#define DUI_ON_CLICK_CTRNAME(ctrname, memberFxn) DUI_ON_MSGTYPE_CTRNAME(DUI_MSGTYPE_CLICK, ctrname, memberFxn)
#define DUI_ON_SELECTCHANGED_CTRNAME(ctrname, memberFxn) \
    DUI_ON_MSGTYPE_CTRNAME(DUI_MSGTYPE_SELECTCHANGED, ctrname, memberFxn)

#define DUI_END_MESSAGE_MAP() \
    {nullptr, nullptr, nullptr} \
    }                           \
    ;
