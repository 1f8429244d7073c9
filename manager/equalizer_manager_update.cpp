// The factory reset of the processor and the forced firmware update from the built-in
// images.
//
// The forced update writes both images into a directory of its own (mode 0700, made with
// mkdtemp), so that no other user can put another image in their place before they are
// flashed, and hands the two paths to the forced update window (through the message
// sink). The window sends them in steps across the processor's restarts; each restart's
// reconnection continues it (Connect) instead of reading back. Once the window has closed
// the directory goes, and the device is read back.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>

#include "device/debug_log.h"
#include "manager/equalizer_manager.h"
#include "manager/manager_notices.h"
#include "platform/codepage.h"
#include "platform/file_util.h"
#include "platform/messaging.h"
#include "platform/resources.h"
#include "toolkit/resource_manager.h"

namespace {

// The firmware the forced update brings the device to.
constexpr int kRequiredMain = 1;
constexpr int kRequiredSlave = 6;

struct BuiltInImage {
    const char* resource;
    const char* fileName;  // the update engine knows the image kind by this name
    int missing, empty, create, write;
};
// The image-preparation errors of ForceUpdate, shown in its box.
constexpr int kPrepareMcuMissing = 1;
constexpr int kPrepareMcuEmpty = 3;
constexpr int kPrepareMcuCreate = 5;
constexpr int kPrepareMcuWrite = 6;  // a short write, or the close failed
constexpr int kPrepareFlashMissing = 7;
constexpr int kPrepareFlashEmpty = 9;
constexpr int kPrepareFlashCreate = 11;
constexpr int kPrepareFlashWrite = 12;
constexpr BuiltInImage kMcuImage{"IDR_MCU_BIN", "MCU_UPG.bin", kPrepareMcuMissing, kPrepareMcuEmpty,
                                 kPrepareMcuCreate, kPrepareMcuWrite};
constexpr BuiltInImage kFlashImage{"IDR_FLASH_BIN", "FLASH_UPG.bin", kPrepareFlashMissing, kPrepareFlashEmpty,
                                   kPrepareFlashCreate, kPrepareFlashWrite};

// The resource's bytes in out; 0, or the image's "missing" or "empty" error.
int FindImage(const BuiltInImage& image, std::span<const std::uint8_t>& out) {
    if (!platform::HasResource("BIN", image.resource)) return image.missing;
    out = platform::FindResource("BIN", image.resource);
    return out.empty() ? image.empty : 0;
}

// Writes bytes as a new file (never an existing one, never through a link); 0, or the
// image's "create" or "write" error (a short write or a failed close).
int WriteImage(const BuiltInImage& image, const std::string& path, std::span<const std::uint8_t> bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        LogPrintfW(L"cannot create %ls: errno %d\n", platform::Utf8ToWide(path).c_str(), errno);
        return image.create;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    const bool closed = ::close(fd) == 0;
    if (done != bytes.size() || !closed) {
        LogPrintfW(L"cannot write %ls: %zu of %zu bytes\n", platform::Utf8ToWide(path).c_str(), done, bytes.size());
        return image.write;
    }
    return 0;
}

// Removes the forced update's private directory dir and forgets it and the image paths.
void RemoveImages(std::string& dir, std::wstring& mcuImage, std::wstring& flashImage) {
    if (!dir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(dir), ec);
        if (ec) LogPrintfW(L"cannot remove %ls\n", platform::Utf8ToWide(dir).c_str());
    }
    dir.clear();
    mcuImage.clear();
    flashImage.clear();
}

// Writes both built-in images into a new private directory (dir and the two image paths
// set); 0, or the kPrepare... error with nothing left behind.
int PrepareImages(std::string& dir, std::wstring& mcuImage, std::wstring& flashImage) {
    std::span<const std::uint8_t> mcu, flash;
    // Both images are looked up before anything is written, so a missing one leaves nothing.
    if (const int error = FindImage(kMcuImage, mcu)) return error;
    if (const int error = FindImage(kFlashImage, flash)) return error;

    dir = platform::MakePrivateTempDir("vl42_fw");
    LogPrintfW(L"tmp dir is %ls\n", platform::Utf8ToWide(dir).c_str());
    if (dir.empty()) return kMcuImage.create;
    const std::string mcuPath = dir + "/" + kMcuImage.fileName;
    const std::string flashPath = dir + "/" + kFlashImage.fileName;
    int error = WriteImage(kMcuImage, mcuPath, mcu);
    if (error == 0) error = WriteImage(kFlashImage, flashPath, flash);
    if (error != 0) {
        RemoveImages(dir, mcuImage, flashImage);
        return error;
    }
    mcuImage = platform::Utf8ToWide(mcuPath);
    flashImage = platform::Utf8ToWide(flashPath);
    return 0;
}

}  // namespace

// ---- Factory reset ----

// "option_item_reset_default": asks "${factory_default_tips}"; confirmed, posts
// WM_SHOW_LOADING and starts the factory-reset worker (after joining an earlier one).
void EqualizerManager::ResetMcuFactoryDefault() {
    LogPrintfW(L"%ls\n", L"EqualizerManager::ResetMcuFactoryDefault");
    if (!AskQuestion(mHwnd, L"${factory_default_tips}")) return;
    JoinFactoryResetWorker();
    PostMessage(mHwnd, WM_SHOW_LOADING, 0, 0);
    if (!mSession.StartFactoryReset()) {
        LogPrintfW(L"ResetMcuFactoryDefault: the thread could not be started\n");
        PostMessage(mHwnd, WM_DEVICE_REBOOT, 1, 0);
    }
}

// The factory-reset worker: the reset, direct, then WM_DEVICE_REBOOT to the main window
// with wParam 0 when the device acknowledged it (it restarts now), 1 when it refused or
// stayed silent for 30 seconds.
void EqualizerManager::FactoryDefaultThread(EqualizerManager* manager) { manager->mSession.RunFactoryReset(); }

// WM_DEVICE_REBOOT, after the main window has closed the loading window: the notice
// "${device_reboot}" (wParam 0) or "${factory_default_fail}" (any other).
void EqualizerManager::OnDeviceReboot(WPARAM failed) {
    ShowNotice(mHwnd, failed == 0 ? L"${device_reboot}" : L"${factory_default_fail}");
}

// Waits for the factory-reset worker (the destructor and StopAndJoinWorkers, the main
// window's tear-down, join it too).
void EqualizerManager::JoinFactoryResetWorker() { mSession.JoinFactoryReset(); }

// ---- Forced update ----

// WM_FORCE_UPDATE: asks "${update_tips}" with the device's and the required firmware
// versions; confirmed, writes the built-in images ("BIN" resources "IDR_MCU_BIN" and
// "IDR_FLASH_BIN", unchanged) as MCU_UPG.bin and FLASH_UPG.bin into a new private
// directory and runs the forced update window on them. When an image is missing or
// empty or cannot be written whole, the box "File prepare error. error code %d" says
// which (kPrepare... beside the built-in images) and nothing is left behind. The directory goes once the
// window has closed. A finished update, or a window left unfinished with the device open
// and queued mode off, is followed by the read-back.
void EqualizerManager::ForceUpdate() {
    const std::wstring question = DuiLib::CResourceManager::GetInstance()->Format(
        L"${update_tips}", mProfile.mainVersion, mProfile.slaveVersion, kRequiredMain, kRequiredSlave);
    if (!AskQuestion(mHwnd, question.c_str())) return;
    LogPrintfW(L"Start force update!\n");

    if (const int error = PrepareImages(mForceUpdateDir, mMcuImagePath, mFlashImagePath)) {
        LogPrintfW(L"File prepare error. error code %d\n", error);
        const std::wstring text = L"File prepare error. error code " + std::to_wstring(error);
        ShowNotice(mHwnd, text.c_str());
        return;
    }

    mForceUpdating = 1;
    const int result = ShowForceUpdateWnd(mHwnd, &mDevice, mMcuImagePath.c_str(), mFlashImagePath.c_str());
    mForceUpdating = 0;
    RemoveImages(mForceUpdateDir, mMcuImagePath, mFlashImagePath);

    // Finished: the device is read back. Left unfinished after a step had switched queued
    // mode off: read back too, or edits would go nowhere until the next connection.
    if (!mDevice.IsOpen()) return;
    if (result == 1 || mDevice.mQueueMode.load() == 0) StartReadBack();
}

// Runs the forced update window over parent for device and the two image paths (through
// the dialog host); 1 when the sequence finished, 0 otherwise (also without a host).
int EqualizerManager::ShowForceUpdateWnd(HWND parent, DspDevice* device, const wchar_t* mcuPath,
                                         const wchar_t* flashPath) {
    return RunDialog({.window = DialogHost::Window::ForceUpdate,
                      .owner = parent,
                      .device = device,
                      .mcuPath = mcuPath,
                      .flashPath = flashPath});
}
