/*
 * Deletes a menu click's record itself, then offers other messages to the device notices; only
 * what they do not claim reaches DeleteReplyRecord.
 */
#include "ui/discard_message.h"

#include "device/reply_records.h"
#include "platform/device_notices.h"
#include "toolkit/menu_wnd.h"
#include "toolkit/paint_manager.h"

void DiscardProgramMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_MENU_CLICK) {
        DuiLib::CPaintManagerUI::DeletePtr(reinterpret_cast<DuiLib::MenuCmd*>(wParam));
        return;
    }
    if (!platform::DiscardDeviceNotice(msg, wParam, lParam)) DeleteReplyRecord(msg, wParam, lParam);
}
