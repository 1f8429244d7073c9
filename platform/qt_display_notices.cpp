/*
 * Turns a burst of screen signals into one WM_DISPLAYCHANGE message per registration. The first
 * registration creates the watcher and removing the last one destroys it. Screen signals and
 * NoteDisplayChange restart the same timer, and when it runs out the primary screen is read and
 * the notices are posted. The shared state has no lock and the timer needs an event loop, so these
 * functions belong on the GUI thread.
 */
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "platform/display_notices.h"
#include "platform/messaging.h"

namespace platform {

namespace {

// Watches the screens while windows are registered and posts one notice per burst.
class DisplayWatcher {
public:
    DisplayWatcher() {
        mSettle.setSingleShot(true);
        mSettle.setInterval(kDisplaySettleMs);
        QObject::connect(&mSettle, &QTimer::timeout, [this] { PostNotices(); });
        // Without a GUI application there are no screens to watch, but the timer is already
        // connected, so NoteDisplayChange can still start it.
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        if (!app) return;
        mConnections.push_back(QObject::connect(app, &QGuiApplication::screenAdded, [this](QScreen* screen) {
            Watch(screen);
            Note();
        }));
        mConnections.push_back(QObject::connect(app, &QGuiApplication::screenRemoved, [this](QScreen*) { Note(); }));
        for (QScreen* screen : QGuiApplication::screens()) Watch(screen);
    }
    ~DisplayWatcher() {
        // These lambdas capture this and were connected without a context object, so Qt would go
        // on calling them after the watcher is gone.
        for (const QMetaObject::Connection& c : mConnections) QObject::disconnect(c);
    }
    DisplayWatcher(const DisplayWatcher&) = delete;
    DisplayWatcher& operator=(const DisplayWatcher&) = delete;

    // A signal of the burst: the notice waits until the screens have been quiet a while.
    void Note() { mSettle.start(); }

    // Registration id and window. A window registered twice has two entries and gets two notices.
    std::vector<std::pair<std::uintptr_t, HWND>> windows;

private:
    void Watch(QScreen* screen) {
        if (!screen) return;
        mConnections.push_back(QObject::connect(screen, &QScreen::geometryChanged, [this](const QRect&) { Note(); }));
    }

    void PostNotices() {
        WPARAM depth = 32;
        LPARAM size = 0;
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            if (const QScreen* primary = QGuiApplication::primaryScreen()) {
                const QRect g = primary->geometry();
                const double ratio = primary->devicePixelRatio();
                // The geometry is in device-independent pixels, so the ratio turns it into real
                // ones: 1920 by 1080 at 1.5 gives 2880 by 1620. The clamp fits each side into 16
                // bits, with the width in the low half and the height in the high half.
                const auto w = static_cast<std::uint32_t>(std::clamp(static_cast<int>(g.width() * ratio), 0, 0xFFFF));
                const auto h = static_cast<std::uint32_t>(std::clamp(static_cast<int>(g.height() * ratio), 0, 0xFFFF));
                depth = static_cast<WPARAM>(primary->depth());
                size = static_cast<LPARAM>(w | (h << 16));
            }
        }
        // A window may end its registration while it handles the notice: post to a copy.
        const auto targets = windows;
        for (const auto& target : targets) PostMessage(target.second, WM_DISPLAYCHANGE, depth, size);
    }

    QTimer mSettle;
    std::vector<QMetaObject::Connection> mConnections;
};

std::unique_ptr<DisplayWatcher> g_watcher;
// Not reset when the watcher goes, so an old id cannot remove a later registration.
std::uintptr_t g_nextId = 1;

}  // namespace

std::uintptr_t RegisterDisplayChangeNotification(HWND hwnd) {
    if (!g_watcher) g_watcher = std::make_unique<DisplayWatcher>();
    const std::uintptr_t id = g_nextId++;
    g_watcher->windows.emplace_back(id, hwnd);
    return id;
}

void UnregisterDisplayChangeNotification(std::uintptr_t id) {
    if (!g_watcher) return;
    auto& windows = g_watcher->windows;
    windows.erase(std::remove_if(windows.begin(), windows.end(), [id](const auto& w) { return w.first == id; }),
                  windows.end());
    // This also destroys the timer, so a notice still waiting for the screens to settle is
    // dropped.
    if (windows.empty()) g_watcher.reset();
}

void NoteDisplayChange() {
    if (g_watcher) g_watcher->Note();
}

}  // namespace platform
