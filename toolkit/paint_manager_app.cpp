// The application half of CPaintManagerUI: the instance and the QApplication, the skin's
// resource folder and archive, the message loop, the toolkit's end and its fatal error box.
#include "toolkit/paint_manager.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>

#include "platform/codepage.h"
#include "platform/file_util.h"
#include "toolkit/dui_trace.h"
#include "toolkit/resource_manager.h"
#include "toolkit/skin_archive.h"
#include "toolkit/window_wnd.h"

namespace DuiLib {

namespace {

HINSTANCE g_instance = nullptr;
std::wstring g_resourcePath;
int g_resourceType = 1;
CPaintManagerUI::ErrorBoxHandler g_errorBox = nullptr;

// Skin files: from the archive when one is open, else from the resource folder.
bool ReadSkinFile(const std::wstring& path, std::string& bytes) {
    CSkinArchive& archive = CPaintManagerUI::GetSkinArchive();
    if (archive.IsOpen()) return archive.ReadEntry(path, bytes);
    std::wstring rel = path;
    std::replace(rel.begin(), rel.end(), L'\\', L'/');
    // Paths go through UTF-8 bytes: std::filesystem's own wide conversion uses the C++
    // locale, which takes ASCII only, and throws for any other character.
    std::filesystem::path full =
        std::filesystem::path(platform::WideToUtf8(g_resourcePath)) / std::filesystem::path(platform::WideToUtf8(rel));
    std::error_code ec;
    auto size = std::filesystem::file_size(full, ec);
    if (ec || size > CSkinArchive::kMaxEntryBytes) return false;
    return platform::ReadWholeFile(full.string(), bytes);
}

void InstallFileReader() { CResourceManager::GetInstance()->SetFileReader(&ReadSkinFile); }

}  // namespace

QApplication* CPaintManagerUI::EnsureApplication() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
    // The program's screen-scale rule is the only scale: Qt must not scale on its own.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    static int argc = 1;
    static char arg0[] = "vl42dsp";
    static char* argv[] = {arg0, nullptr};
    auto* app = new QApplication(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    InstallFileReader();
    return app;
}

void CPaintManagerUI::SetInstance(HINSTANCE instance) {
    g_instance = instance;
    EnsureApplication();
    InstallFileReader();
}

HINSTANCE CPaintManagerUI::GetInstance() { return g_instance; }

std::wstring CPaintManagerUI::GetInstancePath() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::wstring dir = platform::Utf8ToWide(ec ? std::filesystem::current_path(ec).string() : exe.parent_path().string());
    if (dir.empty() || dir.back() != L'/') dir += L'/';
    return dir;
}

std::wstring CPaintManagerUI::GetCurrentPath() {
    std::error_code ec;
    std::wstring dir = platform::Utf8ToWide(std::filesystem::current_path(ec).string());
    if (dir.empty() || dir.back() != L'/') dir += L'/';
    return dir;
}

void CPaintManagerUI::SetResourcePath(const std::wstring& path) {
    g_resourcePath = path;
    std::replace(g_resourcePath.begin(), g_resourcePath.end(), L'\\', L'/');
    if (!g_resourcePath.empty() && g_resourcePath.back() != L'/') g_resourcePath += L'/';
    InstallFileReader();
}

std::wstring CPaintManagerUI::GetResourcePath() { return g_resourcePath; }

void CPaintManagerUI::SetResourceType(int type) { g_resourceType = type; }

int CPaintManagerUI::GetResourceType() { return g_resourceType; }

CSkinArchive& CPaintManagerUI::GetSkinArchive() {
    static CSkinArchive archive;
    return archive;
}

bool CPaintManagerUI::SetResourceZip(const void* data, std::size_t size, const std::string& password) {
    InstallFileReader();
    bool ok = GetSkinArchive().Open(data, size, password);
    if (!ok) DuiTrace("skin archive could not be opened\n");
    return ok;
}

int CPaintManagerUI::MessageLoop() {
    EnsureApplication();
    if (!detail::QuitPending()) {
        QEventLoop loop;
        detail::PushLoop(&loop);
        loop.exec();
        detail::PopLoop();
    }
    int code = detail::QuitCode();
    detail::ClearQuit();
    return code;
}

void CPaintManagerUI::Term() {
    // The objects of windows that have gone are deleted now, and with them the messages
    // still queued to those windows, whose records the discard handler frees.
    if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    GetSkinArchive().Close();
}

void CPaintManagerUI::SetErrorBoxHandler(ErrorBoxHandler handler) { g_errorBox = handler; }

void CPaintManagerUI::FatalLayoutError(const std::wstring& layoutKey) {
    std::wstring text = L"加载资源文件失败：" + layoutKey;
    DuiTrace("%ls\n", text.c_str());
    if (g_errorBox) {
        g_errorBox(text);
    } else {
        EnsureApplication();
        QMessageBox::critical(nullptr, QStringLiteral("Duilib"), QString::fromStdWString(text));
    }
    std::exit(1);
}

}  // namespace DuiLib
