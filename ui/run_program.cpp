#include "ui/run_program.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "device/debug_log.h"
#include "device/dsp_protocol.h"
#include "device/hid_backend.h"
#include "platform/device_notices.h"
#include "platform/messaging.h"
#include "platform/qt_file_dialogs.h"
#include "platform/resources.h"
#include "sim/virtual_processor.h"
#include "skin/skin_password.h"
#include "toolkit/duilib.h"
#include "toolkit/win_api.h"
#include "ui/discard_message.h"
#include "ui/main_wnd.h"

namespace {

// The debug log is on when a file (or folder) savelog.ini is in the current directory.
void SwitchLogOn() {
    std::error_code ec;
    if (std::filesystem::exists("savelog.ini", ec))
        InitConsoleWindow((std::filesystem::current_path(ec) / "save.log").wstring().c_str());
}

// Opens the embedded skin archive and reads its index. A missing or empty archive opens
// nothing: the main window's layout then cannot be loaded and the toolkit says so.
void InitResource() {
    DuiLib::CPaintManagerUI::SetResourceType(4);
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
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

int RunProgram() {
    // First, so that nothing posted from here on can be lost with what it carries.
    platform::SetDiscardedMessageHandler(&DiscardProgramMessage);
    SwitchLogOn();
    // The virtual processor stands in for the real one when VL42_SIMULATOR is set.
    sim::VirtualProcessor* simulated = nullptr;
    if (std::getenv("VL42_SIMULATOR")) {
        simulated = &sim::SharedProcessor();
        hid::SetBackend(simulated);
        FollowVirtualPlugging(*simulated);
    }

    DuiLib::CPaintManagerUI::SetInstance(nullptr);
    DuiLib::ResumeRunningOnUiThread();
    // File dialogs open over the toolkit window that asks for them.
    platform::SetQtWindowLookup([](HWND owner) -> QWidget* {
        DuiLib::CWindowWnd* wnd = DuiLib::CWindowWnd::FromHandle(owner);
        return wnd ? wnd->GetWidget() : nullptr;
    });
    InitResource();

    auto wnd = std::make_unique<CMainWnd>();
    wnd->SetProgramWindow(true);
    if (wnd->CreateMainWindow()) {
        wnd->CenterWindow();
        DuiLib::CPaintManagerUI::MessageLoop();
    }

    // Nothing runs a worker's call on this thread any more: such a worker gives up and ends.
    DuiLib::StopRunningOnUiThread();
    wnd->StopWorkers();
    // The loop may have ended by a dialog's quit with the window still there.
    if (IsWindow(wnd->GetHWND())) DestroyWindow(wnd->GetHWND());
    wnd.reset();
    if (simulated) {
        simulated->SetPlugListener(nullptr);
        hid::SetBackend(nullptr);
    }
    // Also frees what messages still queued to the windows that have gone carry.
    DuiLib::CPaintManagerUI::Term();
    platform::SetQtWindowLookup(nullptr);
    return 0;
}
