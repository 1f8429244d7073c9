/*
 * Matches outputs by role and turns the ticked matches into the caller's list of links. Opening
 * the window fills mPartner once; BuildPairs reads it to lay out mPairs for one direction, and
 * ShowPairs puts mPairs on the boxes, so the three must run in that order. A direction change
 * repeats only the last two steps. Box k stands for mPairs[k], which is how confirm turns ticks
 * back into pairs.
 */
#include "ui/link_sel_wnd.h"

#include <cwchar>
#include <string>

#include "device/debug_log.h"
#include "manager/output_types.h"
#include "manager/profile.h"

using namespace DuiLib;

DUI_BEGIN_MESSAGE_MAP(CMsgLinkSelWnd, CProgramWnd)
DUI_ON_MSGTYPE(DUI_MSGTYPE_SELECTCHANGED, OnSelectChanged)
DUI_END_MESSAGE_MAP()

namespace {

// The bank of an output: outputs 1 to 6 pair among themselves, 7 and 8 with each other.
int BankOf(int output) { return output < kWideOutputCount ? 0 : 1; }

}  // namespace

int ShowLinkSelWnd(HWND parent, const Profile* profile, int* resultCount, LinkPair* resultPairs) {
    // Checked here because the window later uses all three pointers without testing them.
    if (!profile || !resultCount || !resultPairs) {
        LogPrintfW(L"ShowLinkSelWnd: nothing to show or no room for the result, not opened\n");
        return 0;
    }
    return CProgramWnd::OpenModal(new CMsgLinkSelWnd(profile, resultCount, resultPairs), parent, L"linkselwnd");
}

// A role out of range counts as 0, which FindPartners treats as having no partner.
int CMsgLinkSelWnd::RoleOf(int output) const {
    const int role = mProfile->outputs[output];
    return (role >= 0 && role < kRoleCount) ? role : 0;
}

void CMsgLinkSelWnd::FindPartners() {
    for (int i = 0; i < kOutputs; ++i) {
        mPartner[i] = -1;
        const int role = RoleOf(i);
        const int partnerRole = role != 0 ? GetPartnerOutputType(role) : 0;
        if (partnerRole == 0) continue;
        // The lowest matching output wins and is not reserved: if outputs 0 and 1 both hold a role
        // whose partner only output 2 holds, both get partner 2.
        for (int j = 0; j < kOutputs; ++j) {
            if (j == i || BankOf(j) != BankOf(i) || RoleOf(j) != partnerRole) continue;
            mPartner[i] = j;
            break;
        }
    }
}

void CMsgLinkSelWnd::BuildPairs(bool leftToRight) {
    mPairCount = 0;
    for (int i = 0; i < kOutputs; ++i) {
        const int j = mPartner[i];
        if (j < 0) continue;
        // With outputs 0 and 1 as each other's partners and 0 holding the lower role, true yields
        // {0, 1} at i = 0 and false yields {1, 0} at i = 1.
        const bool offered = leftToRight ? RoleOf(i) < RoleOf(j) : RoleOf(i) > RoleOf(j);
        if (offered) mPairs[mPairCount++] = LinkPair{i, j};
    }
}

void CMsgLinkSelWnd::ShowPairs() {
    for (int k = 0; k < kBoxes; ++k) {
        COptionUI* box = mCheckBoxes[k];
        if (!box) continue;
        if (k < mPairCount) {
            wchar_t text[32];
            std::swprintf(text, 32, L"CH%d -> CH%d", mPairs[k].from + 1, mPairs[k].to + 1);
            box->SetText(text);
            box->SetVisible(true);
        } else {
            box->SetVisible(false);
            box->Selected(false, true);
        }
    }
}

void CMsgLinkSelWnd::OnInitWindow() {
    for (int k = 0; k < kBoxes; ++k) {
        wchar_t name[32];
        std::swprintf(name, 32, L"check_box_%d", k);
        mCheckBoxes[k] = m_pm.FindControlAs<COptionUI>(name);
    }
    FindPartners();

    // The pairs linked now, from the lower role number to its partner.
    LinkPair linked[kOutputs];
    int linkedCount = 0;
    if (mProfile->linkMode) {
        for (int i = 0; i < kOutputs; ++i) {
            const int j = mProfile->linkOutputs[i];
            // The range test must come first, because RoleOf indexes the profile with j unchecked.
            if (j < 0 || j >= kOutputs || j == i) continue;
            if (RoleOf(i) < RoleOf(j)) linked[linkedCount++] = LinkPair{i, j};
        }
    }

    BuildPairs(true);
    ShowPairs();
    for (int k = 0; k < kBoxes && k < mPairCount; ++k) {
        bool on = false;
        for (int n = 0; n < linkedCount; ++n)
            on = on || (linked[n].from == mPairs[k].from && linked[n].to == mPairs[k].to);
        if (mCheckBoxes[k]) mCheckBoxes[k]->Selected(on, true);
    }
}

void CMsgLinkSelWnd::OnSelectChanged(TNotifyUI& msg) {
    LogPrintfW(L"OnSelectChanged\n");
    auto* option = dynamic_cast<COptionUI*>(msg.pSender);
    // Only an option that is now selected sets the direction; other names, such as the tick
    // boxes', leave the pairs alone.
    if (!option || !option->IsSelected()) return;
    const std::wstring name = option->GetName();
    if (name == L"check_box_right") {
        BuildPairs(false);
    } else if (name == L"check_box_left") {
        BuildPairs(true);
    } else {
        return;
    }
    ShowPairs();
}

void CMsgLinkSelWnd::OnClick(TNotifyUI& msg) {
    if (msg.pSender && NameIs(std::wstring_view(msg.pSender->GetName()), std::wstring_view(L"confirm_btn"))) {
        *mResultCount = 0;
        // The count starts from zero, so confirming without a tick reports 0 pairs.
        for (int k = 0; k < kBoxes && k < mPairCount; ++k) {
            if (mCheckBoxes[k] && mCheckBoxes[k]->IsSelected()) mResultPairs[(*mResultCount)++] = mPairs[k];
        }
        Close(1);
        return;
    }
    CProgramWnd::OnClick(msg);
}
