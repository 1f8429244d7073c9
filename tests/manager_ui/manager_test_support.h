// Helpers of the equaliser manager's tests: a main-window stand-in that builds a layout with
// every control the manager binds, routes the notifications of those controls to the manager
// as the main window does (a repeated control's index is its user data), the virtual
// processor as HID backend with the device open and queued mode on, and real input at
// control positions.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include <cstdint>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/dsp_protocol.h"
#include "device/hid_backend.h"
#include "manager/edit_values.h"
#include "manager/equalizer_manager.h"
#include "sim/virtual_processor.h"
#include "tests/support/device_on_sim.h"
#include "tests/support/window_driver.h"
#include "tests/toolkit/toolkit_test_util.h"
#include "toolkit/duilib.h"
#include "toolkit/sbutton_ui.h"
#include "tests/ui/small_wnd_support.h"
#include "ui/program_controls.h"
#include "ui/ui_equalizer.h"

namespace mgrtest {

// ---- A layout with every control the manager binds ----

struct LayoutOptions {
    // With false, ManagerLayout leaves out the delay label, the spacer and the whole second input
    // group of every output row, and so option_ch_in4_n to option_ch_in6_n as well; the rest of
    // the row stays the same.
    bool optionalControls = true;  // "delay_lable_%d", "control_empty_%d", "input_456_%d"
};

// Both numbers are passed every time; a format with a single %d uses a and ignores b. The order is
// a, then b, so L"option_ch_in%d_%d" with 4 and 2 gives option_ch_in4_2. The result must fit in
// 255 characters and the terminator, which is why the layout is put together from short pieces.
inline std::wstring Fmt(const wchar_t* format, int a, int b = 0) {
    wchar_t buf[256];
    std::swprintf(buf, 256, format, a, b);
    return buf;
}

// 1230 x 720 layout units.
inline std::wstring ManagerLayout(const LayoutOptions& opt = {}) {
    // The text begins with the XML declaration itself, with no line break before it. This first
    // piece stops inside the hp_type combo; the pieces appended below fill and close what it
    // leaves open, so their order matters.
    std::wstring x = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="1230,720">
  <Font id="0" name="Sans" size="11" default="true"/>
  <VerticalLayout name="root" bkcolor="#FF202020">
    <HorizontalLayout height="26" childpadding="2">
      <SButton name="btnConnect" width="70" text="connect"/>
      <Button name="btn_advance" width="50" text="adv"/>
      <Combo name="btn_input_source" width="90">
        <ListLabelElement name="source_opt" text="${source_opt}"/>
        <ListLabelElement name="source_coax" text="${source_coax}"/>
        <ListLabelElement name="source_bt" text="${source_bt}"/>
        <ListLabelElement name="source_aux" text="${source_aux}"/>
        <ListLabelElement name="source_low" text="${source_low}"/>
        <ListLabelElement name="source_hi" text="${source_hi}"/>
        <ListLabelElement name="source_dmp" text="${source_dmp}"/>
      </Combo>
      <Edit name="edit_main_volume" width="40"/>
      <Slider name="slider_main_volume" width="120" thumbsize="10,20" sendmove="true"/>
      <Option name="main_mute" width="40" text="mute"/>
      <Combo name="comb_ch_unit" width="50">
        <ListLabelElement text="ms"/><ListLabelElement text="cm"/><ListLabelElement text="in"/>
      </Combo>
      <Button name="btn_reset_eq" width="50" text="reset"/>
      <Button name="btn_bypass" width="80"/>
      <SButton name="btn_arg_eq" width="80"/>
      <Button name="btn_reset_output" width="50" text="rst"/>
      <SButton name="btn_lock_output" width="50" text="lock"/>
      <SButton name="btn_link_output" width="50" text="link"/>
    </HorizontalLayout>
    <Curve name="equalizer" height="240"/>
    <HorizontalLayout height="24" childpadding="4">
      <Combo name="hp_type" width="70">)";
    // Adds count list entries with the texts 0 to count - 1 to the combo that is open at the end
    // of x: items(4) gives 0, 1, 2 and 3.
    auto items = [&](int count) {
        for (int i = 0; i < count; ++i) x += Fmt(LR"(<ListLabelElement text="%d"/>)", i);
    };
    items(4);
    x += LR"(</Combo><Edit name="hp_freq" width="70"/><Combo name="hp_slop" width="60">)";
    items(9);
    x += LR"(</Combo><Combo name="lp_type" width="70">)";
    items(4);
    x += LR"(</Combo><Edit name="lp_freq" width="70"/><Combo name="lp_slop" width="60">)";
    items(9);
    x += LR"(</Combo><Control/></HorizontalLayout>
    <HorizontalLayout height="190">)";
    // One column per band. Name suffix and user data carry the same zero-based index, since Route
    // finds the band through the user data and not through the name. The column's VerticalLayout
    // is opened in the first piece and closed in the last, after the pt_enable_ button.
    for (int i = 0; i < kWideBandCount; ++i) {
        x += Fmt(LR"(<VerticalLayout width="39">
        <Edit name="eq_freq_%d" userdata="%d" height="22"/>)", i, i);
        x += Fmt(LR"(<Edit name="eq_q_%d" userdata="%d" height="22"/>)", i, i);
        x += Fmt(LR"(<Edit name="eq_gain_%d" userdata="%d" height="22"/>)", i, i);
        // With sendmove the slider also notifies while its thumb is dragged, as movevaluechanged,
        // which Route treats like the final valuechanged.
        x += Fmt(LR"(<Slider name="eq_slider_%d" userdata="%d" hor="false" min="-180" max="120" height="100" thumbsize="20,10" sendmove="true"/>)", i, i);
        x += Fmt(LR"(<SButton name="pt_enable_%d" userdata="%d" height="20" text="on"/></VerticalLayout>)", i, i);
    }
    x += LR"(</HorizontalLayout>)";
    // One row per output, numbered from 0 in both name and user data like the bands.
    for (int n = 0; n < kOutputCount; ++n) {
        x += LR"(<HorizontalLayout height="24" childpadding="2">)";
        x += Fmt(LR"(<Option name="ch_show_%d" userdata="%d" width="30" text="show"/>)", n, n);
        x += Fmt(LR"(<SButton name="ch_enable_%d" userdata="%d" width="40"/>)", n, n);
        x += Fmt(LR"(<Button name="ch_output_btn_%d" userdata="%d" width="120"/>)", n, n);
        x += Fmt(LR"(<Slider name="slider_ch_volume_%d" userdata="%d" width="100" thumbsize="10,20"/>)", n, n);
        x += Fmt(LR"(<Control name="ch_volume_bg_%d" userdata="%d" width="10"/>)", n, n);
        x += Fmt(LR"(<Edit name="edit_ch_volume_%d" userdata="%d" width="50"/>)", n, n);
        x += Fmt(LR"(<Option name="ch_mute_%d" userdata="%d" width="40" text="mute"/>)", n, n);
        x += Fmt(LR"(<Option name="ch_phase_%d" userdata="%d" width="40" text="phase"/>)", n, n);
        x += Fmt(LR"(<Slider name="slider_ch_delay_%d" userdata="%d" width="100" min="0" max="15000" thumbsize="10,20"/>)", n, n);
        if (opt.optionalControls) x += Fmt(LR"(<Label name="delay_lable_%d" userdata="%d" width="40" text="delay"/>)", n, n);
        x += Fmt(LR"(<Edit name="edit_ch_delay_%d" userdata="%d" width="70"/>)", n, n);
        if (opt.optionalControls) x += Fmt(LR"(<Control name="control_empty_%d" userdata="%d" width="20"/>)", n, n);
        x += Fmt(LR"(<HorizontalLayout name="input_123_%d" userdata="%d" width="90">)", n, n);
        // The first number is the input, counted from 1, the second the output, counted from 0:
        // option_ch_in3_0 is the third input of the first output. These options have no user data,
        // so IndexOf gives 0 for every one of them.
        for (int k = 1; k <= 3; ++k)
            x += Fmt(LR"(<Option name="option_ch_in%d_%d" width="30" text="in"/>)", k, n);
        x += LR"(</HorizontalLayout>)";
        if (opt.optionalControls) {
            x += Fmt(LR"(<HorizontalLayout name="input_456_%d" userdata="%d" width="90">)", n, n);
            for (int k = 4; k <= 6; ++k)
                x += Fmt(LR"(<Option name="option_ch_in%d_%d" width="30" text="in"/>)", k, n);
            x += LR"(</HorizontalLayout>)";
        }
        // The empty control without a width takes up what is left of the row, so that the fixed
        // widths before it are kept.
        x += LR"(<Control/></HorizontalLayout>)";
    }
    x += LR"(<HorizontalLayout height="24">)";
    // Unlike the bands and outputs, the speakers count from 1, in the name and in the user data
    // alike.
    for (int r = 1; r <= 24; ++r) x += Fmt(LR"(<SButton name="speaker_%d" userdata="%d" width="40" text="s"/>)", r, r);
    x += LR"(<Control/></HorizontalLayout><Control/></VerticalLayout></Window>)";
    return x;
}

// The skin's main window layout (the real skin must be open: OpenRealSkin).
inline const wchar_t* const kMainLayout = L"XML_MAIN";

// ---- The main window's routing of this manager's notifications ----

inline int IndexOf(const DuiLib::CControlUI* c) { return c ? std::wcstol(c->GetUserData().c_str(), nullptr, 10) : -1; }
// Searching backwards from position 0 can match only at the very start, so a prefix further inside
// a name does not count.
inline bool Begins(const std::wstring& name, const wchar_t* prefix) { return name.rfind(prefix, 0) == 0; }

// The stand-in for the main window: builds the layout (or a skin id), applies the DPI, binds
// the manager in InitWindow, routes notifications.
class ManagerWnd : public DuiLib::WindowImplBase {
public:
    // The manager is borrowed: it has to exist before Create, which leads to InitWindow, and to
    // outlive the window.
    ManagerWnd(EqualizerManager* manager, std::wstring skin, int dpi)
        : mManager(manager), mSkin(std::move(skin)), mDpi(dpi) {}

    std::vector<std::wstring> notices;  // "type name" of every notification

    DuiLib::CControlUI* Find(const std::wstring& name) { return m_pm.FindControl(name); }
    template <class T>
    T* FindAs(const std::wstring& name) {
        return m_pm.FindControlAs<T>(name);
    }

protected:
    LPCTSTR GetWindowClassName() const override { return L"ManagerTestWnd"; }
    // Serves both kinds of layout: the XML text made by ManagerLayout, or a skin id such as
    // kMainLayout.
    std::wstring GetSkinFile() override { return mSkin; }
    // Lets the builder make the program's own control classes; the Curve element, for one, becomes
    // the UIEqualizer that the fixture looks up.
    DuiLib::CControlUI* CreateControl(LPCTSTR pstrClass) override { return CreateProgramControl(pstrClass); }
    void InitWindow() override {
        // Compares the characters, not the pointers. ManagerLayout already has its output strips,
        // so only the skin's layout needs the panel, and it must be in place before Init binds the
        // controls.
        if (mSkin == kMainLayout) BuildChannelPanel();
        m_pm.SetDPI(mDpi);
        mManager->Init(&m_pm, GetHWND());
    }
    // The program's main layout holds the output strips in a panel of their own, built into
    // "channel_settings" as the main window builds it.
    void BuildChannelPanel() {
        auto* host = m_pm.FindControlAs<DuiLib::CContainerUI>(L"channel_settings");
        ASSERT_NE(host, nullptr);
        DuiLib::CDialogBuilder builder;
        // Passing this as the callback sends the panel's elements through CreateControl too, so
        // program controls inside it are built like those of the window.
        DuiLib::CControlUI* panel = builder.Create(L"xml/channel_settings_6in.xml", nullptr, this, &m_pm, host);
        ASSERT_NE(panel, nullptr);
        // Makes the panel's controls known to the paint manager, through which they are looked up
        // by name.
        m_pm.InitControls(panel, host);
    }
    void Notify(DuiLib::TNotifyUI& msg) override {
        const std::wstring name = msg.pSender ? msg.pSender->GetName() : L"";
        // Noted before routing, so a notification raised by the manager's own reaction comes after
        // the one that caused it. A notification without a sender is noted with an empty name.
        notices.push_back(msg.sType + L" " + name);
        Route(msg.sType, name, msg.pSender);
        WindowImplBase::Notify(msg);
    }

private:
    void Focus(const std::wstring& name) {
        // A name that is not in the layout is passed over, and the focus stays where it was.
        if (DuiLib::CControlUI* c = m_pm.FindControl(name)) c->SetFocus();
    }
    // Chooses by notification type first, then by name. The curve's branch comes last and is
    // reached only by types that no earlier branch takes. Whatever matches nothing has no effect
    // on the manager, but is still in notices.
    void Route(const std::wstring& type, const std::wstring& name, DuiLib::CControlUI* sender) {
        EqualizerManager& m = *mManager;
        const int i = IndexOf(sender);
        if (type == L"click") {
            if (Begins(name, L"ch_enable_")) m.SetCurChannelChange(i);
            else if (Begins(name, L"pt_enable_")) m.OnEqEnable(i);
        } else if (type == L"selectchanged") {
            if (Begins(name, L"ch_show_")) m.SetChShow(i);
        } else if (type == L"valuechanged" || type == L"movevaluechanged") {
            // Only the equaliser sliders and the main volume are routed; slider_ch_volume_ and
            // slider_ch_delay_ match neither prefix and change nothing in the manager.
            if (Begins(name, L"eq_slider_")) m.SetChEqSlider(i);
            else if (Begins(name, L"slider_main_volume")) m.SetMainVolume();
        } else if (type == L"valuechangedup" || type == L"valuechangeddown") {
            const bool up = type == L"valuechangedup";
            if (Begins(name, L"eq_freq_")) m.SetEqFreqUp(i, up);
            else if (Begins(name, L"eq_q_")) m.SetEqQUp(i, up);
            else if (Begins(name, L"eq_gain_")) m.SetEqGainUp(i, up);
        } else if (type == L"return") {
            // Return only moves the focus: frequency, Q, gain, then the next band's frequency. The
            // value is taken over by the killfocus that the move causes. The number of bands in
            // use on the current channel sets the wrap: with n = 10, eq_gain_4 leads to eq_freq_5
            // and eq_gain_9 back to eq_freq_0.
            const int n = m.GetProfile().GetEqSize(m.GetProfile().currChannel);
            if (Begins(name, L"eq_freq_")) Focus(Fmt(L"eq_q_%d", i));
            else if (Begins(name, L"eq_q_")) Focus(Fmt(L"eq_gain_%d", i));
            else if (Begins(name, L"eq_gain_")) Focus(Fmt(L"eq_freq_%d", i + 1 < n ? i + 1 : 0));
        } else if (type == L"killfocus") {
            if (Begins(name, L"eq_freq_") || Begins(name, L"eq_q_") || Begins(name, L"eq_gain_")) m.SetChEqEdit(i);
        } else if (type == L"setfocus") {
            if (Begins(name, L"eq_freq_") || Begins(name, L"eq_q_") || Begins(name, L"eq_gain_")) m.UpdateEqualizer(i);
        } else if (type == L"itemselect") {
            if (name == L"btn_input_source") m.SetInputSource();
        } else if (name == L"equalizer") {
            // ManagerLayout gives the curve no user data, and empty user data reads as 0, so this
            // stops only a curve whose user data holds a negative number.
            if (i < 0) return;
            // The second argument tells which kind of point was moved: 0 for an equaliser band, 1
            // for the high-pass, 2 for the low-pass.
            if (type == L"equalizer_eq") m.EqualizerCallback(i, 0);
            else if (type == L"equalizer_hp") m.EqualizerCallback(i, 1);
            else if (type == L"equalizer_lp") m.EqualizerCallback(i, 2);
        }
    }

    EqualizerManager* mManager;
    std::wstring mSkin;
    int mDpi;
};

// ---- What reached the processor ----

using testsupport::Cmd;
using testsupport::Describe;

inline Cmd Eq(int ch, int band, int freq, float q, float gainDb) {
    const float g = gainDb + 18.0f;
    const int qi = static_cast<int>(q);
    const int qt = static_cast<int>(q * 10.0f) % 10;
    const int gi = static_cast<int>(g);
    const int gt = static_cast<int>(g * 10.0f) % 10;
    return Cmd{DSP_SUB_EQ,
               {0, 0, static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(band),
                static_cast<std::uint8_t>(freq >> 8), static_cast<std::uint8_t>(freq & 0xFF),
                static_cast<std::uint8_t>(qi), static_cast<std::uint8_t>(qt), static_cast<std::uint8_t>(gi),
                static_cast<std::uint8_t>(gt)}};
}
// The channel goes in twice, the second time where Eq has the band: Bypass(2, 1) carries 0, 0, 2,
// 2, 1.
inline Cmd Bypass(int ch, int on) {
    return Cmd{DSP_SUB_PEQ_BYPASS,
               {0, 0, static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(on)}};
}

// ---- The fixture ----

class ManagerUiTest : public ::testing::Test {
public:
    // The constructor's body runs when vp is already built, and the destructor's body while it
    // still exists, so the backend never points to a processor that is gone.
    ManagerUiTest() { hid::SetBackend(&vp); }
    ~ManagerUiTest() override { hid::SetBackend(nullptr); }

    // Builds the manager and its window at dpi (96 = 100 %), opens the device and switches
    // queued mode on, as a connection leaves them.
    void Open(int dpi = 96, const std::wstring& skin = ManagerLayout(), bool connect = true) {
        // Qt needs its application object before the first widget is made.
        tktest::EnsureApp();
        mgr = std::make_unique<EqualizerManager>();
        // The last chance to prepare the manager: Create below runs InitWindow, and with it the
        // manager's Init.
        if (beforeInit) beforeInit(*mgr);
        wnd = std::make_unique<ManagerWnd>(mgr.get(), skin, dpi);
        ASSERT_NE(wnd->Create(nullptr, L"manager", WS_POPUP | WS_VISIBLE, 0, 0, 0, CW_USEDEFAULT, CW_USEDEFAULT),
                  nullptr);
        widget = tktest::WidgetOf(wnd->GetHWND());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
        // Lays the controls out now, so that their positions are valid for the mouse input of the
        // tests.
        wnd->GetPaintManager().UpdateLayout();
        if (!connect) return;
        mgr->GetDevice().OpenHIDDevice();
        ASSERT_TRUE(mgr->GetDevice().IsOpen());
        mgr->GetDevice().EnableCmdQueue();
        // Drops whatever was recorded while connecting, so that the first Sent holds only what the
        // test caused.
        vp.ClearRecording();
    }

    // The checks for null matter when Open stopped early at a failed assertion. The window goes
    // before the manager because it keeps a plain pointer to it, and the device is closed while
    // the manager that holds it still exists.
    void TearDown() override {
        if (wnd && wnd->GetHWND()) wnd->DestroyWindow();
        QCoreApplication::processEvents();
        if (mgr) mgr->GetDevice().CloseHIDDevice(false);
        wnd.reset();
        mgr.reset();
        // Qt carries out deleteLater only from a running event loop or when asked for it like
        // this; otherwise widgets of this test would live on into the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Everything queued so far reaches the processor: the commands of the DSP group sent
    // (since the last Sent), in order.
    std::vector<Cmd> Sent() { return testsupport::DspCommands(testsupport::Drained(mgr->GetDevice(), vp)); }

    // ---- Controls ----
    DuiLib::CControlUI* C(const std::wstring& name) { return wnd->Find(name); }
    DuiLib::CEditUI* Edit(const wchar_t* format, int i) { return wnd->FindAs<DuiLib::CEditUI>(Fmt(format, i)); }
    DuiLib::CSliderUI* Slider(int band) { return wnd->FindAs<DuiLib::CSliderUI>(Fmt(L"eq_slider_%d", band)); }
    DuiLib::CSButtonUI* SButton(const std::wstring& name) { return wnd->FindAs<DuiLib::CSButtonUI>(name); }
    DuiLib::CSButtonUI* PtEnable(int band) { return SButton(Fmt(L"pt_enable_%d", band)); }
    UIEqualizer* Curve() { return wnd->FindAs<UIEqualizer>(L"equalizer"); }
    // A missing control gives a placeholder text, so a comparison fails with a readable message
    // instead of going through a null pointer.
    std::wstring Text(const std::wstring& name) { return C(name) ? C(name)->GetText() : L"<none>"; }
    Profile& P() { return mgr->GetProfile(); }
    // A reference into the manager's own profile: a write through it takes effect there without
    // passing through any of the manager's setters. Neither index is checked here.
    EqBand& Band(int ch, int band) { return P().GetEqBands(ch)[band]; }

    // ---- Real input ----
    void Layout() { wnd->GetPaintManager().UpdateLayout(); }
    // The manager's window, driven without running the event loop after an action.
    testsupport::WindowDriver Ui() const { return testsupport::WindowDriver(wnd.get()); }
    void Click(DuiLib::CControlUI* c) { Ui().Click(c); }
    void Click(const std::wstring& name) { Click(C(name)); }
    // For a move Qt expects no button as the cause of the event; a held one is given in the set of
    // pressed buttons. The event is delivered directly, so its handlers have finished when this
    // returns.
    void MouseTo(QPoint pt, bool held) {
        QMouseEvent ev(QEvent::MouseMove, QPointF(pt), QPointF(widget->mapToGlobal(pt)), Qt::NoButton,
                       held ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &ev);
    }
    void Press(QPoint pt) {
        // The pointer arrives first with no button down, as a real mouse would, so the control
        // below knows of it before the press.
        MouseTo(pt, false);
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, pt);
    }
    void Release(QPoint pt) { QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, pt); }
    // Press at from, move in steps with the button held, release at to.
    void Drag(QPoint from, QPoint to, int steps = 4) {
        Press(from);
        // Multiplying before dividing makes the last step land exactly on the target: from 10 to
        // 20 in four steps gives 12, 15, 17 and 20.
        for (int s = 1; s <= steps; ++s)
            MouseTo(QPoint(from.x() + (to.x() - from.x()) * s / steps, from.y() + (to.y() - from.y()) * s / steps), true);
        Release(to);
    }
    static QPoint Q(POINT p) { return QPoint(p.x, p.y); }
    // Parametric mode as the mode button leaves it (its handler comes with the roles' edits).
    void Parametric() {
        SButton(L"btn_arg_eq")->Selected(true);
        Curve()->SetDragAllDirection(true);
        // Comes last, when the button and the curve are already in the new mode; only the current
        // channel is refreshed.
        mgr->UpdateEqEdit(P().currChannel);
    }

    // Declared first and therefore destroyed last, after the report, the manager and the window
    // that may still refer to it.
    sim::VirtualProcessor vp;
    // A wait that fails tells what the processor received last.
    deadline::ScopedReport framesReport{[this] { return deadline::LastFrames(vp); }};
    // Optional; it must be set before Open, which calls it once if it is there.
    std::function<void(EqualizerManager&)> beforeInit;
    std::unique_ptr<EqualizerManager> mgr;
    // Declared after mgr, so even without TearDown it would be destroyed before the manager it
    // points to.
    std::unique_ptr<ManagerWnd> wnd;
    // Set by Open and owned by the window; not to be used once the window is destroyed.
    QWidget* widget = nullptr;
};

}  // namespace mgrtest
