/*
 * Fills the about box's version texts once, when the window initialises, and opens the web page
 * from its button. Both ShowAboutWnd forms end in the pointer one, which gives the values to a new
 * window before opening it modally. OnInitWindow reads them through that pointer, so they must
 * stay valid until initialisation is over.
 */
#include "ui/about_wnd.h"

#include "device/debug_log.h"
#include "manager/profile.h"
#include "ui/maker_web_address.h"

using namespace DuiLib;

namespace {

constexpr const wchar_t* kModelName = L"VL42.10";
constexpr const wchar_t* kSoftwareVersion = L"v6.7.26";
// The firmware images the program carries.
constexpr int kInnerFwMajor = 1;
constexpr int kInnerFwMinor = 6;
// The version texts are at most this long.
constexpr std::size_t kTextChars = 264;

std::wstring Formatted(const wchar_t* format, const std::vector<CFormatArg>& args) {
    std::wstring out;
    FormatText(format, args, out, kTextChars);
    return out;
}

std::wstring Looked(const wchar_t* key) { return CResourceManager::GetInstance()->GetText(key); }

}  // namespace

void ShowAboutWnd(HWND hParent, const std::int32_t* deviceInfo) {
    auto* wnd = new CAboutWnd;
    wnd->SetDeviceInfo(deviceInfo);
    CProgramWnd::OpenModal(wnd, hParent, L"msgwnd");
}

void ShowAboutWnd(HWND hParent, const Profile& live) {
    // The order is the one OnInitWindow reads: model at 0, main version at 1, slave version at 2.
    const std::int32_t info[3] = {live.model, live.mainVersion, live.slaveVersion};
    ShowAboutWnd(hParent, info);
}

void CAboutWnd::OnInitWindow() {
    mFwVersion = m_pm.FindControl(L"fw_version");
    mSoftVersion = m_pm.FindControl(L"soft_version");
    mInnerFwVersion = m_pm.FindControl(L"inner_fw_version");
    mCompanyTitle = m_pm.FindControl(L"company_title");
    if (mCompanyTitle) mCompanyTitle->SetVisible(false);

    std::wstring fw = kModelName;
    // With no values, or a model of -1, the text stays the bare model name; versions 1 and 6 would
    // end it in "v1.6".
    if (mDeviceInfo && mDeviceInfo[0] != -1) {
        fw = Formatted(L"%ls %ls v%d.%d", {kModelName, Looked(L"${version}"), mDeviceInfo[1], mDeviceInfo[2]});
    }
    if (mFwVersion) mFwVersion->SetText(fw.c_str());
    if (mSoftVersion) {
        mSoftVersion->SetText(Formatted(L"%ls %ls", {Looked(L"${soft_version}"), kSoftwareVersion}).c_str());
    }
    if (mInnerFwVersion) {
        mInnerFwVersion->SetVisible(true);
        mInnerFwVersion->SetText(
            Formatted(L"%ls v%d.%d", {Looked(L"${inner_fw_version}"), kInnerFwMajor, kInnerFwMinor}).c_str());
    }
}

void CAboutWnd::Notify(TNotifyUI& msg) {
    LogPrintfW(L"Notify %ls\n", msg.sType.c_str());
    if (msg.sType == DUI_MSGTYPE_CLICK && msg.pSender && msg.pSender->GetName().starts_with(L"web_btn")) {
        OpenWebPage(MakerWebAddress());
    }
    // Runs after a web click too, so the base class still sees every notification.
    CProgramWnd::Notify(msg);
}
