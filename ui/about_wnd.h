// CAboutWnd: the about box. It shows the connected device's firmware version (or only
// the model name when no device has answered), the program's version and the version of
// the firmware images the program carries, and opens the maker's web page from
// "web_btn". Its layout is "XML_ABOUT".
#pragma once

#include <cstdint>

#include "ui/program_wnd.h"

class Profile;

class CAboutWnd : public CProgramWnd {
public:
    CAboutWnd() = default;

    // Three values: the device's model (-1 while no device has answered the handshake),
    // its main and its minor firmware version. Read at initialisation; not owned. Null
    // counts as no device.
    void SetDeviceInfo(const std::int32_t* deviceInfo) { mDeviceInfo = deviceInfo; }

    // Logs every notification; a click on a control whose name begins with "web_btn"
    // opens the maker's web page; then the message map.
    void Notify(DuiLib::TNotifyUI& msg) override;

protected:
    LPCTSTR GetWindowClassName() const override { return L"AboutWnd"; }
    std::wstring GetSkinFile() override { return L"XML_ABOUT"; }
    void OnInitWindow() override;
    std::span<const ButtonResult> ClosingButtons() const override { return kAnswerButtons; }

private:
    const std::int32_t* mDeviceInfo = nullptr;
    DuiLib::CControlUI* mFwVersion = nullptr;
    DuiLib::CControlUI* mSoftVersion = nullptr;
    DuiLib::CControlUI* mInnerFwVersion = nullptr;
    DuiLib::CControlUI* mCompanyTitle = nullptr;
};

// Opens the about box modally over hParent. deviceInfo as CAboutWnd::SetDeviceInfo.
void ShowAboutWnd(HWND hParent, const std::int32_t* deviceInfo);
// The same with the live profile's model and versions.
void ShowAboutWnd(HWND hParent, const Profile& live);
