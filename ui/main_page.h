// CMainPage: the main window's notification page "mainpage". Controls that a layout puts in
// the virtual window "mainpage" send their "click", "selectchanged" and "itemclick" here
// (the window's default route), where they are only logged. User-interface thread.
#pragma once

#include "toolkit/notify_pump.h"

class CMainPage : public DuiLib::CNotifyPump {
public:
    DUI_DECLARE_MESSAGE_MAP(CMainPage)

public:
    // The paint manager of the window the page belongs to (kept, not used).
    void SetPaintMagager(DuiLib::CPaintManagerUI* pm);
    DuiLib::CPaintManagerUI* GetPaintManager() const { return mPaintManager; }

    void OnClick(DuiLib::TNotifyUI& msg);
    void OnSelectChanged(DuiLib::TNotifyUI& msg);
    void OnItemClick(DuiLib::TNotifyUI& msg);

private:
    DuiLib::CPaintManagerUI* mPaintManager = nullptr;
};
