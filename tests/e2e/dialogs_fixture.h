// The dialogs that no menu offers, opened over the main window against the virtual
// processor: the end-to-end fixture with the program's message boxes, plus real input
// (clicks, typing, keys, the wheel, slider drags) inside the dialog while its modal loop
// runs, the frames the processor received of any command group, and a picture of a dialog
// into this build folder.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/edits_fixture.h"
#include "tests/toolkit/inputs_test_util.h"

namespace e2e {

class DialogTest : public EditsTest {
protected:
    // Runs open (which runs the dialog of class cls modally) and script inside the dialog;
    // open's result.
    int Run(const wchar_t* cls, const std::function<int()>& open, const std::function<void()>& script) {
        return smallwnd::DriveModal(
            cls,
            [&](DuiLib::WindowImplBase& w) {
                mDialog = &w;
                w.GetPaintManager().UpdateLayout();
                script();
                mDialog = nullptr;
            },
            open);
    }

    DuiLib::CPaintManagerUI& DPm() { return mDialog->GetPaintManager(); }
    HWND DHwnd() { return mDialog->GetHWND(); }

    template <class T = DuiLib::CControlUI>
    T* D(const std::wstring& name) {
        T* c = mDialog ? mDialog->GetPaintManager().FindControlAs<T>(name) : nullptr;
        EXPECT_NE(c, nullptr) << "no dialog control " << Narrow(name);
        return c;
    }
    std::wstring DText(const std::wstring& name) {
        DuiLib::CControlUI* c = D(name);
        return c ? c->GetText() : L"<missing>";
    }
    std::wstring DRaw(const std::wstring& name) {
        DuiLib::CControlUI* c = D(name);
        return c ? c->GetRawText() : L"<missing>";
    }
    int SliderOf(const std::wstring& name) {
        auto* s = D<DuiLib::CSliderUI>(name);
        return s ? s->GetValue() : -99999;
    }
    std::wstring Focused() {
        DuiLib::CControlUI* f = DPm().GetFocus();
        return f ? f->GetName() : L"";
    }

    void ClickD(const std::wstring& name) {
        DuiLib::CControlUI* c = D(name);
        ASSERT_NE(c, nullptr);
        tktest::ClickControl(DHwnd(), c);
        testsupport::Pump(20);
    }
    QWidget* DNative(const std::wstring& name) {
        auto* edit = D<DuiLib::CEditUI>(name);
        DuiLib::CEditWnd* native = edit ? edit->GetNativeWindow() : nullptr;
        return native ? native->GetLineEdit() : nullptr;
    }
    // Clicks the edit, replaces its text and ends with the key (Enter stays, Tab leaves).
    void TypeD(const std::wstring& edit, const QString& text, Qt::Key end = Qt::Key_Return) {
        ClickD(edit);
        QWidget* focus = DNative(edit);
        ASSERT_NE(focus, nullptr) << "no native edit on " << Narrow(edit);
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(focus, Qt::Key_Backspace);
        QTest::keyClicks(focus, text);
        QTest::keyClick(focus, end);
        testsupport::Pump(20);
    }
    // A key in an edit (clicked first when it is not being typed in).
    void KeyD(const std::wstring& edit, Qt::Key key) {
        QWidget* focus = DPm().GetFocus() == D(edit) ? DNative(edit) : nullptr;
        if (!focus) {
            ClickD(edit);
            focus = DNative(edit);
        }
        ASSERT_NE(focus, nullptr) << "no native edit on " << Narrow(edit);
        QTest::keyClick(focus, key);
        testsupport::Pump(20);
    }
    // A key that reaches the dialog's window itself (no edit has the focus).
    void KeyToWindow(Qt::Key key) {
        DPm().SetFocus(nullptr);
        QWidget* w = tktest::WidgetOf(DHwnd());
        ASSERT_NE(w, nullptr);
        QTest::keyClick(w, key);
        testsupport::Pump(20);
    }
    // One wheel notch over a control.
    void WheelD(const std::wstring& name, bool up) {
        DuiLib::CControlUI* c = D(name);
        ASSERT_NE(c, nullptr);
        DPm().UpdateLayout();
        QWidget* w = tktest::WidgetOf(DHwnd());
        QTest::mouseMove(w, tktest::Center(c));
        tktest::WheelAt(w, tktest::Center(c), up);
        testsupport::Pump(20);
    }
    // Drags a horizontal slider's thumb to the fraction of its track.
    void DragSlider(const std::wstring& name, double fraction) {
        auto* slider = D<DuiLib::CSliderUI>(name);
        ASSERT_NE(slider, nullptr);
        DPm().UpdateLayout();
        const RECT thumb = slider->GetThumbRect();
        const RECT track = slider->GetPos();
        const QPoint from((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
        const QPoint to(track.left + static_cast<int>((track.right - track.left) * fraction), from.y());
        QWidget* widget = tktest::WidgetOf(DHwnd());
        QTest::mouseMove(widget, from);
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, from);
        for (int s = 1; s <= 5; ++s) QTest::mouseMove(widget, QPoint(from.x() + (to.x() - from.x()) * s / 5, from.y()));
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, to);
        testsupport::Pump(20);
    }

    // Saves a picture of the dialog as name (in this build folder).
    void Shot(const char* name) {
        DPm().UpdateLayout();
        QImage image = DPm().RenderToImage();
        const std::filesystem::path shot = std::filesystem::path(DIALOGS_SHOT_DIR) / name;
        EXPECT_TRUE(image.save(QString::fromStdString(shot.string()), "PNG")) << shot;
    }

    // The payloads of every frame of group and sub-command that the processor received
    // since the last call (or Sent()), in order, once everything queued so far has arrived.
    std::vector<std::vector<std::uint8_t>> Payloads(std::uint8_t group, std::uint8_t sub) {
        Device().Sel_Remote_CH_Ctrl(kMarker, false);
        auto isMarker = [](const sim::ReceivedFrame& f) {
            return f.group == MCMD_DSP && f.subCommand == DSP_SUB_REMOTE_CH && f.payload.size() == 2 &&
                   f.payload[0] == (kMarker >> 8) && f.payload[1] == (kMarker & 0xFF);
        };
        const bool arrived = testsupport::WaitUntil(
            [&] {
                for (const sim::ReceivedFrame& f : mSim.ReceivedFrames())
                    if (isMarker(f)) return true;
                return false;
            },
            5000);
        EXPECT_TRUE(arrived) << "queued commands did not reach the processor";
        std::vector<std::vector<std::uint8_t>> out;
        for (const sim::ReceivedFrame& f : mSim.ReceivedFrames()) {
            if (isMarker(f)) break;
            if (f.group == group && f.subCommand == sub) out.push_back(f.payload);
        }
        mSim.ClearRecording();
        return out;
    }

    DuiLib::WindowImplBase* mDialog = nullptr;
};

}  // namespace e2e
