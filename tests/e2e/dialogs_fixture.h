// The dialogs the manager opens over the main window against the virtual processor: the
// end-to-end fixture with the program's message boxes, plus real input (clicks, typing,
// keys, the wheel, slider drags: the window driver) inside the dialog while its modal loop
// runs, the frames the processor received of any command group, and a picture of a dialog
// into this build folder.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/edits_fixture.h"
#include "tests/support/window_driver.h"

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

    // The dialog whose modal loop runs (the script's), driven with the event loop run a
    // moment after each action.
    testsupport::WindowDriver Dialog() { return testsupport::WindowDriver(mDialog, testsupport::kSettleAll); }

    template <class T = DuiLib::CControlUI>
    T* D(const std::wstring& name) {
        return Dialog().Find<T>(name);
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

    // Saves a picture of the dialog as name (in this build folder).
    void Shot(const char* name) {
        Dialog().Pm().UpdateLayout();
        QImage image = Dialog().Pm().RenderToImage();
        const std::filesystem::path shot = std::filesystem::path(DIALOGS_SHOT_DIR) / name;
        EXPECT_TRUE(image.save(QString::fromStdString(shot.string()), "PNG")) << shot;
    }

    // The payloads of every frame of group and sub-command that the processor received
    // since the last call (or Sent()), in order, once everything queued so far has arrived.
    std::vector<std::vector<std::uint8_t>> Payloads(std::uint8_t group, std::uint8_t sub) {
        std::vector<std::vector<std::uint8_t>> out;
        for (const sim::ReceivedFrame& f : testsupport::Drained(Device(), mSim))
            if (f.group == group && f.subCommand == sub) out.push_back(f.payload);
        return out;
    }

    DuiLib::WindowImplBase* mDialog = nullptr;
};

}  // namespace e2e
