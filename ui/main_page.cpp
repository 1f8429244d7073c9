/*
 * Logs the clicks, selection changes and item clicks that the message map hands it; a type without
 * a row in the map reaches no handler here, so a new handler needs its own row.
 */
#include "ui/main_page.h"

#include "device/debug_log.h"

using namespace DuiLib;

DUI_BEGIN_MESSAGE_MAP(CMainPage, CNotifyPump)
DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, OnClick)
DUI_ON_MSGTYPE(DUI_MSGTYPE_SELECTCHANGED, OnSelectChanged)
DUI_ON_MSGTYPE(DUI_MSGTYPE_ITEMCLICK, OnItemClick)
DUI_END_MESSAGE_MAP()

void CMainPage::SetPaintMagager(CPaintManagerUI* pm) {
    LogPrintfW(L"SetPaintMagager\n");
    mPaintManager = pm;
}

void CMainPage::OnClick(TNotifyUI&) { LogPrintfW(L"OnClick\n"); }
void CMainPage::OnSelectChanged(TNotifyUI&) { LogPrintfW(L"OnSelectChanged\n"); }
void CMainPage::OnItemClick(TNotifyUI&) { LogPrintfW(L"OnItemClick\n"); }
