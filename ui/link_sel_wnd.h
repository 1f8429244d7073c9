// CMsgLinkSelWnd: the dialog that offers the left/right output pairs the speaker roles
// allow, to choose which pairs to link and in which direction their settings are copied.
// Its layout is "XML_LINK_SEL".
//
// An output's partner is the first other output of its bank (outputs 1 to 6, or 7 and 8)
// that holds the partner role of its own. Each pair is offered once, "CH<from> -> CH<to>"
// on one of the four boxes "check_box_0" to "check_box_3" (boxes beyond the pairs are
// hidden): with "check_box_left" from the output of the lower role number (the left one)
// to its partner, with "check_box_right" the other way round. Changing the direction keeps
// each box's tick. While linking is on, the boxes of the pairs linked now start ticked.
//
// "confirm_btn" writes the ticked pairs, in box order, and closes with 1; "cancel_btn" and
// "closebtn" close with 0 and write nothing. User-interface thread.
#pragma once

#include "ui/program_wnd.h"

class Profile;

// One output pair, zero-based outputs: settings are copied from `from` to `to`.
struct LinkPair {
    int from = 0;
    int to = 0;
};

class CMsgLinkSelWnd : public CProgramWnd {
public:
    DUI_DECLARE_MESSAGE_MAP(CMsgLinkSelWnd)

public:
    static constexpr int kBoxes = 4;
    static constexpr int kOutputs = 8;

    // profile: the roles and links shown (read only); resultCount and resultPairs (room for
    // kBoxes pairs): where confirm writes the choice. None may be null.
    CMsgLinkSelWnd(const Profile* profile, int* resultCount, LinkPair* resultPairs)
        : mProfile(profile), mResultCount(resultCount), mResultPairs(resultPairs) {}

    int GetPairCount() const { return mPairCount; }
    const LinkPair& GetPair(int k) const { return mPairs[k]; }

    // "selectchanged" of the direction options: the pairs offered again the new way round.
    virtual void OnSelectChanged(DuiLib::TNotifyUI& msg);

protected:
    LPCTSTR GetWindowClassName() const override { return L"CMsgLinkSelWnd"; }
    std::wstring GetSkinFile() override { return L"XML_LINK_SEL"; }
    void OnInitWindow() override;
    void OnClick(DuiLib::TNotifyUI& msg) override;
    std::span<const ButtonResult> ClosingButtons() const override { return kClosing; }

private:
    static constexpr ButtonResult kClosing[] = {{L"cancel_btn", 0}};

    void FindPartners();
    // The pairs offered: leftToRight from the lower role number to the higher.
    void BuildPairs(bool leftToRight);
    // The first pair-count boxes show their pairs; the others are hidden and unticked.
    void ShowPairs();
    int RoleOf(int output) const;

    const Profile* mProfile = nullptr;
    int* mResultCount = nullptr;
    LinkPair* mResultPairs = nullptr;
    int mPartner[kOutputs] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int mPairCount = 0;
    LinkPair mPairs[kOutputs] = {};
    DuiLib::COptionUI* mCheckBoxes[kBoxes] = {};
};

// Opens the link selection over parent for profile and runs it modally: 1 confirmed (then
// *resultCount pairs are written to resultPairs, which has room for CMsgLinkSelWnd::kBoxes),
// 0 otherwise (nothing written). 0 without opening when an argument is null.
int ShowLinkSelWnd(HWND parent, const Profile* profile, int* resultCount, LinkPair* resultPairs);
