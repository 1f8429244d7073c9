/*
 * Routes a notification first to the page registered for its virtual window and then, if no entry
 * there takes it, through this object's own chain of tables.
 */
#include "toolkit/notify_pump.h"

#include "toolkit/control_ui.h"

namespace DuiLib {

// A taken name keeps its first page, and the map holds bare pointers.
bool CNotifyPump::AddVirtualWnd(const std::wstring& name, CNotifyPump* page) {
    if (name.empty() || !page) return false;
    return m_virtualWnds.emplace(name, page).second;
}

bool CNotifyPump::RemoveVirtualWnd(const std::wstring& name) { return m_virtualWnds.erase(name) != 0; }

bool CNotifyPump::NotifyPump(TNotifyUI& msg) {
    if (!msg.sVirtualWnd.empty()) {
        for (auto& [name, page] : m_virtualWnds) {
            if (NameIs(std::wstring_view(name), std::wstring_view(msg.sVirtualWnd)) && page->LoopDispatch(msg)) {
                return true;
            }
        }
    }
    return LoopDispatch(msg);
}

bool CNotifyPump::LoopDispatch(TNotifyUI& msg) {
    std::wstring sender = msg.pSender ? msg.pSender->GetName() : L"";
    for (const DUI_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const DUI_MSGMAP_ENTRY* e = map->lpEntries; e && e->sMsgType; ++e) {
            if (msg.sType != e->sMsgType) continue;
            // A message without a sender compares as an empty name, so it reaches only entries
            // that name no control.
            if (e->sCtrlName && e->sCtrlName[0] != 0 && sender != e->sCtrlName) continue;
            e->pfn(this, msg);
            return true;
        }
    }
    return false;
}

}  // namespace DuiLib
