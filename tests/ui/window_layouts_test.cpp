// How every dialog of the program is drawn, in both languages at 100 % and 150 %: each window
// opened by its own opener over an owner window (its screen-scale rule reading a desktop of
// one 1366 x 768 or one 1920 x 1080 monitor), then, inside its modal loop: the window has the
// scale, every text it shows fits its control (the layout's texts and the longest ones the
// program writes there), and the title band of its picture ends where its title ends, with
// the body's own colour under it. The pictures go to this build folder
// (window_<name>_<language>_<scale>.png).
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "manager/equalizer_manager.h"
#include "tests/ui/layout_checks.h"
#include "tests/support/test_windows.h"
#include "tests/ui/small_wnd_support.h"
#include "ui/about_wnd.h"
#include "ui/auto_cal_wnd.h"
#include "ui/compressor_wnd.h"
#include "ui/cs_auto_wnd.h"
#include "ui/custom_eq_wnd.h"
#include "ui/force_update_wnd.h"
#include "ui/ktv_wnd.h"
#include "ui/link_sel_wnd.h"
#include "ui/loading_wnd.h"
#include "ui/mixer_wnd.h"
#include "ui/msg_checkbox_wnd.h"
#include "ui/msg_wnd.h"
#include "ui/noise_threshold_wnd.h"
#include "ui/poweroff_delay_wnd.h"
#include "ui/scene_wnd.h"
#include "ui/update_fw_wnd.h"

using namespace DuiLib;
using layoutcheck::Narrow;

namespace {

// What the windows are opened with.
struct Setting {
    HWND owner = nullptr;
    EqualizerManager* manager = nullptr;
};

// The texts the program writes into a control of the open window: language keys or
// ready-made texts, made in the window's language.
struct Written {
    const wchar_t* control;
    std::function<std::vector<std::wstring>()> texts;
};

struct WindowCase {
    const char* name;                          // of the test and the picture
    const wchar_t* cls;                        // the window class its opener opens
    std::function<void(const Setting&)> open;  // runs the window modally
    std::vector<Written> written;
};

std::function<std::vector<std::wstring>()> Keys(std::vector<std::wstring> keys) {
    return [keys] { return keys; };
}

// The texts of the program's message boxes (the notices and questions of the manager and
// the windows), at their longest where a number or a name is filled in.
std::vector<std::wstring> MessageTexts() {
    std::vector<std::wstring> texts = {
        L"${profile_read_fail}",    L"${unlock_output_tips}",     L"${lock_output_tips}",
        L"${not_linkable_tips}",    L"${bypass_all_eq_tips}",     L"${restore_all_eq_tips}",
        L"${geq_mode_tips}",        L"${peq_mode_tips}",          L"${reset_all_eq_tips}",
        L"${software_not_match}",   L"${profile_load_error}",     L"${profile_save_ok}",
        L"${profile_create_error}", L"${profile_open_error}",     L"${factory_default_tips}",
        L"${device_reboot}",        L"${factory_default_fail}",   L"${device_connect_fail}",
        L"${device_plugout}",       L"${save_scene_ok}",          L"${save_scene_fail}",
        L"${delete_scene_fail}",    L"${device_status_unnormal}", L"${mutex_tips}",
        L"${empty_output_tips}",    L"${restore_cs_auto}",        L"${irc_option_warning_tips}",
        L"${irc_apply_tips}",       L"${restore_all_factory_eq_tips}",
    };
    CResourceManager* rm = CResourceManager::GetInstance();
    texts.push_back(rm->Format(L"${save_scene_overwrite}", 10));
    const std::wstring name = L"WWWWWWWW";
    texts.push_back(rm->Format(L"${same_name_tips}", name, 10, name));
    return texts;
}

// The longest scene names a row shows: eight units.
const std::vector<std::wstring> kSceneNames = {L"WWWWWWWW", L"\u6D4B\u8BD5\u6D4B\u8BD5\u6D4B\u8BD5\u6D4B\u8BD5"};

const std::vector<WindowCase>& Windows() {
    static const std::vector<WindowCase> cases = [] {
        std::vector<WindowCase> c;
        c.push_back({"msg", L"MsgWnd",
                     [](const Setting& s) {
                         CMsgWnd::MessageBoxWithButtons(s.owner, L"${tips}", L"${empty_output_tips}",
                                                        {L"${default}", L"${cancel}", L"${emptied}"}, 3);
                     },
                     {{L"MessageText", MessageTexts}}});
        c.push_back({"about", L"AboutWnd",
                     [](const Setting& s) {
                         static const std::int32_t info[3] = {62, 1, 5};
                         ShowAboutWnd(s.owner, info);
                     },
                     {}});
        c.push_back({"loading", L"LoadingWnd", [](const Setting& s) { ShowLoadingWnd(s.owner, new CLoadingWnd); },
                     {}});
        c.push_back({"checkbox_msg", L"MsgCheckBoxWnd",
                     [](const Setting& s) {
                         ShowMsgCheckBoxWnd(s.owner, L"${tips}", L"${link_tips}", L"${copy_left_to_right}",
                                            L"${copy_right_to_left}");
                     },
                     {}});
        c.push_back({"link_sel", L"CMsgLinkSelWnd",
                     [](const Setting& s) {
                         Profile roles;
                         roles.outputs[0] = 6;   // front left full range
                         roles.outputs[1] = 12;  // front right full range
                         roles.outputs[2] = 15;  // rear left full range
                         roles.outputs[3] = 18;  // rear right full range
                         int count = 0;
                         LinkPair pairs[CMsgLinkSelWnd::kBoxes];
                         ShowLinkSelWnd(s.owner, &roles, &count, pairs);
                     },
                     {}});
        c.push_back({"auto_cal", L"AutoCalWnd", [](const Setting& s) { ShowAutoCalWnd(s.owner, s.manager); },
                     {{L"start_auto_cal", Keys({L"${start_irc}", L"${stop}"})},
                      {L"tips",
                       Keys({L"${detect_speaker}", L"${detect_level}", L"${detect_location}", L"${adjust_ch_volume}",
                             L"${compensate_eq}", L"${test_freq_response}", L"${irc_completed}",
                             L"${irc_failed_level}", L"${irc_failed_mic}", L"${irc_failed_speaker}",
                             L"${irc_failed_delay}", L"${irc_failed_ch_volume}", L"${irc_failed_eq}",
                             L"${start_irc_tips}", L"${irc_stoped}", L"${irc_start_tips}", L"${irc_applyed}",
                             L"${irc_canceled}", L"${irc_failed}"})}}});
        c.push_back({"scene_load", L"MsgWnd",
                     [](const Setting& s) { CSceneWnd::Run(s.owner, CSceneWnd::kLoad, s.manager); }, {}});
        c.push_back({"scene_save_as", L"MsgWnd",
                     [](const Setting& s) { CSceneWnd::Run(s.owner, CSceneWnd::kSaveAs, s.manager); }, {}});
        c.push_back({"scene_delete", L"MsgWnd",
                     [](const Setting& s) { CSceneWnd::Run(s.owner, CSceneWnd::kDelete, s.manager); }, {}});
        c.push_back({"scene_name", L"NameMsgWnd",
                     [](const Setting& s) {
                         char16_t buffer[8] = {u'W', u'W', u'W', u'W', u'W', u'W', u'W', u'W'};
                         ShowNameMsgWnd(s.owner, buffer);
                     },
                     {}});
        c.push_back({"update_fw", L"UpdateFwWnd",
                     [](const Setting& s) { ShowUpdateFwWnd(s.owner, &s.manager->GetDevice(), L""); },
                     {{L"update_tips",
                       Keys({L"${loading_fw}", L"${update_ok}", L"${update_fail}", L"${load_fw_fail}"})}}});
        c.push_back({"force_update", L"ForceUpdateWnd",
                     [](const Setting& s) { ShowForceUpdateWnd(s.owner, &s.manager->GetDevice(), L"", L""); },
                     {{L"update_tips", [] {
                           CResourceManager* rm = CResourceManager::GetInstance();
                           return std::vector<std::wstring>{
                               L"${update_no_file}",       L"${update_check_mcu}",  L"${update_check_flash}",
                               L"${update_factory}",       L"${update_finish}",     L"${update_fail}",
                               L"${load_fw_fail}",         L"${update_reboot_mcu}", L"${update_reboot_flash}",
                               L"${update_start_mcu}",     L"${update_start_flash}", L"${update_factory_reboot}",
                               L"${factory_default_fail}", rm->Format(L"${update_progress_mcu}", 100),
                               rm->Format(L"${update_progress_flash}", 100)};
                       }}}});
        c.push_back({"mixer", L"MixerWnd", [](const Setting& s) { ShowMixerWnd(s.owner, 5, s.manager); }, {}});
        c.push_back({"noise_threshold", L"NoiseThresholdWnd",
                     [](const Setting& s) { ShowNoiseThresholdWnd(s.owner, s.manager); }, {}});
        c.push_back({"cs_auto", L"CSAutoWnd",
                     [](const Setting& s) { ShowCSAutoWnd(s.owner, s.manager, 5, &s.manager->GetCsAutoBlock()); },
                     {}});
        c.push_back({"poweroff_delay", L"PowerOffDelayWnd",
                     [](const Setting& s) { ShowPowerOffDelayWnd(s.owner, s.manager); }, {}});
        c.push_back({"compressor", L"CustomEqWnd", [](const Setting& s) { ShowCompressorWnd(s.owner, s.manager); },
                     {}});
        c.push_back({"ktv", L"KtvWnd", [](const Setting& s) { ShowKtvWnd(s.owner, s.manager); }, {}});
        c.push_back({"custom_eq", L"CustomEqWnd",
                     [](const Setting& s) { ShowCustomEqWnd(s.owner, s.manager, nullptr, nullptr); }, {}});
        return c;
    }();
    return cases;
}

using Param = std::tuple<std::size_t, const wchar_t*, int>;  // window, language, scale

// A desktop of one monitor whose size gives the scale.
void UseDesktopFor(int scale) {
    CScreenInfo::SetSource([scale] {
        ScreenLayout layout;
        layout.primary = scale == 150 ? RECT{0, 0, 1920, 1080} : RECT{0, 0, 1366, 768};
        layout.monitors = {layout.primary};
        return layout;
    });
}

std::string LanguageTag(const wchar_t* language) { return std::wstring(language) == L"en" ? "en" : "cn"; }

class WindowLayout : public ::testing::TestWithParam<Param> {
protected:
    void SetUp() override {
        smallwnd::OpenSkin();
        CResourceManager::GetInstance()->SetLanguage(Language());
        UseDesktopFor(Scale());
        traces = std::make_unique<testsupport::TraceRecorder>();
        manager = std::make_unique<EqualizerManager>();
        manager->GetProfile().source = 5;  // six inputs: every input row shown
        owner = testsupport::OpenOwnerWindow();
    }
    void TearDown() override {
        if (owner->GetHWND()) owner->DestroyWindow();
        owner.reset();
        manager.reset();
        QCoreApplication::processEvents();
        traces->ExpectNone();
        traces.reset();
        CResourceManager::GetInstance()->SetLanguage(L"en");
        UseDesktopFor(100);
    }

    const WindowCase& Case() const { return Windows()[std::get<0>(GetParam())]; }
    const wchar_t* Language() const { return std::get<1>(GetParam()); }
    int Scale() const { return std::get<2>(GetParam()); }
    std::string Context() const {
        return std::string(Case().name) + " in " + Narrow(Language()) + " at " + std::to_string(Scale()) + " %";
    }

    // Opens the window and runs script inside its modal loop, then closes it.
    void Drive(const std::function<void(WindowImplBase&)>& script) {
        bool ran = false;
        smallwnd::DriveModal(
            Case().cls,
            [&](WindowImplBase& w) {
                ran = true;
                w.GetPaintManager().UpdateLayout();
                script(w);
                ::PostMessage(w.GetHWND(), WM_CLOSE, 0, 0);
            },
            [&] {
                Case().open(Setting{owner->GetHWND(), manager.get()});
                return 0;
            });
        EXPECT_TRUE(ran) << Context();
    }

    std::unique_ptr<testsupport::TraceRecorder> traces;
    std::unique_ptr<EqualizerManager> manager;
    std::unique_ptr<tktest::RecordingWnd> owner;
};

std::string ParamName(const ::testing::TestParamInfo<Param>& p) {
    return std::string(Windows()[std::get<0>(p.param)].name) + "_" + LanguageTag(std::get<1>(p.param)) + "_at" +
           std::to_string(std::get<2>(p.param));
}

INSTANTIATE_TEST_SUITE_P(AllWindows, WindowLayout,
                         ::testing::Combine(::testing::Range<std::size_t>(0, Windows().size()),
                                            ::testing::Values(L"en", L"cn_zh"), ::testing::Values(100, 150)),
                         ParamName);

TEST_P(WindowLayout, EveryTextFitsAndTheTitleBandEndsUnderTheTitle) {
    Drive([&](WindowImplBase& w) {
        CPaintManagerUI& pm = w.GetPaintManager();
        ASSERT_EQ(pm.GetDPIObj()->GetScale(), Scale()) << Context();
        CControlUI* root = pm.GetRoot();
        ASSERT_NE(root, nullptr) << Context();

        // The texts the layout and the window's initialisation put there.
        EXPECT_GE(layoutcheck::ExpectTextsFit(root, Context()), 2) << Context();  // a title and a text at least
        // The texts the program writes there later.
        CResourceManager* rm = CResourceManager::GetInstance();
        for (const Written& written : Case().written) {
            auto* label = dynamic_cast<CLabelUI*>(pm.FindControl(written.control));
            ASSERT_NE(label, nullptr) << Narrow(written.control) << " in " << Context();
            for (const std::wstring& t : written.texts()) layoutcheck::ExpectLabelFits(label, rm->GetText(t), Context());
        }
        // A scene row shows a name of up to eight units.
        for (int i = 0; i < CSceneWnd::kRows; ++i) {
            auto* row = pm.FindControlAs<CListContainerElementUI>(L"listitem" + std::to_wstring(i));
            if (!row) break;
            auto* value = dynamic_cast<CLabelUI*>(row->FindSubControl(L"value"));
            ASSERT_NE(value, nullptr) << Context();
            for (const std::wstring& name : kSceneNames) layoutcheck::ExpectLabelFits(value, name, Context());
        }

        // The picture, and its title band.
        pm.UpdateLayout();
        const QImage image = pm.RenderToImage();
        const std::filesystem::path shot = std::filesystem::path(WINDOW_LAYOUT_SHOT_DIR) /
                                           ("window_" + std::string(Case().name) + "_" + LanguageTag(Language()) +
                                            "_" + std::to_string(Scale()) + ".png");
        EXPECT_TRUE(image.save(QString::fromStdString(shot.string()), "PNG")) << shot;
        CControlUI* title = pm.FindControl(L"MessageTitle");
        ASSERT_NE(title, nullptr) << Context();
        const CDPI* dpi = pm.GetDPIObj();
        layoutcheck::ExpectTitleBand(image, dpi->Scale(3), dpi->Scale(pm.GetCaptionRect().bottom), title->GetPos(),
                                     dpi->Scale(3), Context());
    });
}

}  // namespace
