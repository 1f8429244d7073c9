// Helpers of the input-control tests: a fixture that opens windows from layout text, wheel
// turns and key presses as real Qt events.
#pragma once

#include <vector>

#include <QWheelEvent>

#include "tests/toolkit/toolkit_test_util.h"

namespace tktest {

// One wheel notch at a client point of widget: away from the user when up.
inline void WheelAt(QWidget* widget, QPoint pt, bool up) {
    QPointF local(pt);
    QWheelEvent ev(local, QPointF(widget->mapToGlobal(pt)), QPoint(), QPoint(0, up ? 120 : -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &ev);
}

// A recording window whose class takes double clicks (CS_DBLCLKS), as list windows do.
class DblClickWnd : public RecordingWnd {
public:
    using RecordingWnd::RecordingWnd;

protected:
    UINT GetClassStyle() const override { return CS_DBLCLKS; }
};

class InputWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureApp(); }

    RecordingWnd* Open(const wchar_t* layout, int x = 0, int y = 0, bool doubleClicks = false) {
        RecordingWnd* w = doubleClicks ? new DblClickWnd(layout) : new RecordingWnd(layout);
        mWindows.push_back(w);
        HWND h = w->Create(nullptr, L"test", WS_POPUP | WS_VISIBLE, 0, x, y, CW_USEDEFAULT, CW_USEDEFAULT);
        EXPECT_NE(h, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(WidgetOf(h)));
        w->GetPaintManager().UpdateLayout();
        return w;
    }

    void TearDown() override {
        for (RecordingWnd* w : mWindows) {
            if (w->GetHWND()) w->DestroyWindow();
            delete w;
        }
        mWindows.clear();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::vector<RecordingWnd*> mWindows;
};

}  // namespace tktest
