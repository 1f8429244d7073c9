// The one Qt application of a platform test program: a widgets application, so that both
// the screen queries and the file dialogs find what they need, on the offscreen desktop of
// offscreen_desktop.json (QT_OFFSCREEN_DESKTOP, set by the build).
#pragma once

#include <QApplication>

namespace qttest {

inline void EnsureApp() {
    if (QCoreApplication::instance()) return;
    static int argc = 3;
    static char name[] = "platform_qt_tests";
    static char platformOption[] = "-platform";
    static char platformName[] = "offscreen:configfile=" QT_OFFSCREEN_DESKTOP;
    static char* argv[] = {name, platformOption, platformName, nullptr};
    // Kept for the whole process, as the program keeps its own: Qt's objects must not be
    // destroyed by the exit handlers, after parts of Qt are gone already.
    new QApplication(argc, argv);
}

}  // namespace qttest
