// Entry point of the VL42.10 control program.
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "device/debug_log.h"
#include "device/hid_backend.h"
#include "platform/device_notices.h"
#include "platform/messaging.h"
#include "platform/qt_file_dialogs.h"
#include "platform/resources.h"
#include "sim/virtual_processor.h"
#include "skin/skin_password.h"
#include "toolkit/duilib.h"
#include "ui/discard_message.h"
#include "ui/main_wnd.h"

namespace {

// Opens the embedded skin archive and reads its index. A missing or empty archive opens
// nothing: the main window's layout then cannot be loaded and the toolkit says so.
void InitResource() {
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
    DuiLib::CPaintManagerUI::SetResourcePath((exe.parent_path() / "skin" / "Pelcorhub_VL42.10").wstring() + L"/");
    const auto bytes = platform::FindResource("ZIPRES", "IDR_ZIPRES");
    if (bytes.empty()) return;
    if (!DuiLib::CPaintManagerUI::SetResourceZip(bytes.data(), bytes.size(), VL42_SKIN_PASSWORD)) return;
    DuiLib::CResourceManager::GetInstance()->LoadResource(L"xml\\res.xml");
}

// The virtual processor's plugging in and out, told to the windows as the system's notices.
void FollowVirtualPlugging(sim::VirtualProcessor& processor) {
    processor.SetPlugListener([](bool pluggedIn) {
        platform::PostHidDeviceNotice(pluggedIn,
                                      platform::HidDevicePath(VL42_VENDOR_ID, VL42_PRODUCT_ID, "/virtual/vl42.10"));
    });
}

}  // namespace

int main() {
    // The debug log is on when a file (or folder) savelog.ini is in the current directory.
    std::error_code ec;
    if (std::filesystem::exists("savelog.ini", ec))
        InitConsoleWindow((std::filesystem::current_path(ec) / "save.log").wstring().c_str());
    // The virtual processor stands in for the real one when VL42_SIMULATOR is set.
    if (std::getenv("VL42_SIMULATOR")) {
        hid::SetBackend(&sim::SharedProcessor());
        FollowVirtualPlugging(sim::SharedProcessor());
    }
    // Frees what a message that can no longer be delivered carries.
    platform::SetDiscardedMessageHandler(&DiscardProgramMessage);

    DuiLib::CPaintManagerUI::SetInstance(nullptr);
    // File dialogs open over the toolkit window that asks for them.
    platform::SetQtWindowLookup([](HWND owner) -> QWidget* {
        DuiLib::CWindowWnd* wnd = DuiLib::CWindowWnd::FromHandle(owner);
        return wnd ? wnd->GetWidget() : nullptr;
    });
    InitResource();

    auto wnd = std::make_unique<CMainWnd>();
    wnd->SetEndsProgram(true);
    if (!wnd->CreateMainWindow()) return 0;
    wnd->CenterWindow();
    DuiLib::CPaintManagerUI::MessageLoop();
    wnd.reset();
    DuiLib::CPaintManagerUI::Term();
    return 0;
}
