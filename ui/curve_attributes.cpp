/*
 * Turns the text of layout attributes into DT_ flags and ARGB colours. The Apply functions edit a
 * style word in place and leave unrelated flags alone, while the two colour parsers work on views
 * without copying the text. RegisterTextStyleAttributes joins the style functions to a control by
 * registering, for each attribute name, a getter that reads the flags back as text and a setter
 * that calls the matching function.
 */
#include "ui/curve_attributes.h"

#include <cwctype>

#include "toolkit/control_ui.h"

namespace curve {
namespace {

bool Contains(std::wstring_view value, std::wstring_view word) { return value.find(word) != std::wstring_view::npos; }

int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

}  // namespace

bool ApplyAlign(std::wstring_view value, UINT& style) {
    bool any = false;
    // DT_LEFT is 0, so left is expressed by clearing the other two flags. The tests are not
    // exclusive: for "left right" both run and the later one, right, wins.
    if (Contains(value, L"left")) {
        style &= ~(DT_CENTER | DT_RIGHT);
        any = true;
    }
    if (Contains(value, L"center")) {
        style &= ~DT_RIGHT;
        style |= DT_CENTER;
        any = true;
    }
    if (Contains(value, L"right")) {
        style &= ~DT_CENTER;
        style |= DT_RIGHT;
        any = true;
    }
    return any;
}

bool ApplyVAlign(std::wstring_view value, UINT& style) {
    bool any = false;
    if (Contains(value, L"top")) {
        // DrawText honours DT_VCENTER and DT_BOTTOM only together with DT_SINGLELINE, so each
        // vertical alignment sets single-line mode and drops word breaking. The order of
        // attributes therefore matters: a "valign" applied after wordbreak "true" turns the
        // breaking off again.
        style &= ~(DT_VCENTER | DT_BOTTOM | DT_WORDBREAK);
        style |= DT_SINGLELINE;
        any = true;
    }
    // Plain "center" does not match here; the word needs its leading v.
    if (Contains(value, L"vcenter")) {
        style &= ~(DT_BOTTOM | DT_WORDBREAK);
        style |= DT_VCENTER | DT_SINGLELINE;
        any = true;
    }
    if (Contains(value, L"bottom")) {
        style &= ~(DT_VCENTER | DT_WORDBREAK);
        style |= DT_BOTTOM | DT_SINGLELINE;
        any = true;
    }
    return any;
}

void ApplyWordBreak(std::wstring_view value, UINT& style) {
    if (value == L"true") {
        style &= ~DT_SINGLELINE;
        style |= DT_WORDBREAK | DT_EDITCONTROL;
    } else {
        style &= ~(DT_WORDBREAK | DT_EDITCONTROL);
        style |= DT_SINGLELINE;
    }
}

void ApplyFlag(std::wstring_view value, UINT flag, UINT& style) {
    if (value == L"true") style |= flag;
    else style &= ~flag;
}

bool ParseHexColor(std::wstring_view value, DWORD& color) {
    if (!value.empty() && value.front() == L'#') value.remove_prefix(1);
    DWORD v = 0;
    std::size_t digits = 0;
    for (wchar_t c : value) {
        int d = HexDigit(c);
        if (d < 0) break;
        // Each digit moves the earlier ones up four bits. Beyond eight digits the first ones fall
        // out of the 32 bits, so "123456789" gives 0x23456789. Fewer digits leave the top bits 0:
        // "FF0000" has an alpha of 0.
        v = (v << 4) | static_cast<DWORD>(d);
        ++digits;
    }
    // The caller's colour is left unchanged on failure.
    if (digits == 0) return false;
    color = v;
    return true;
}

int ParseCurveColors(std::wstring_view value, DWORD* colors, int maxColors) {
    if (!value.empty() && value.front() == L'#') value.remove_prefix(1);
    if (value.empty()) return 0;
    int count = 0;
    while (count < maxColors) {
        // For "#FF0000FF #80FFFFFF" the text after the first "#" is cut at 8; removing 8 + 2
        // characters leaves "80FFFFFF" for the next round. Without another separator cut is npos,
        // and substr takes all that remains.
        std::size_t cut = value.find(L" #");
        std::wstring_view piece = value.substr(0, cut);
        DWORD c = 0;
        // An unreadable piece still takes its place as 0, so the colours after it keep their
        // positions.
        if (!ParseHexColor(piece, c)) c = 0;
        colors[count++] = c;
        if (cut == std::wstring_view::npos) break;
        value.remove_prefix(cut + 2);
    }
    return count;
}

void RegisterTextStyleAttributes(const AttributeRegistrar& registerAttribute, UINT& style) {
    // The registered functions keep this pointer and not a copy of the flags, so style must live
    // as long as they can be called; in return the getters see later changes.
    UINT* st = &style;
    auto flagText = [st](UINT flag) { return DuiLib::BoolText((*st & flag) != 0); };
    registerAttribute(
        L"align",
        [st] { return std::wstring((*st & DT_RIGHT) ? L"right" : (*st & DT_CENTER) ? L"center" : L"left"); },
        [st](std::wstring_view v) { return ApplyAlign(v, *st); });
    registerAttribute(
        L"valign",
        [st] { return std::wstring((*st & DT_BOTTOM) ? L"bottom" : (*st & DT_VCENTER) ? L"vcenter" : L"top"); },
        [st](std::wstring_view v) { return ApplyVAlign(v, *st); });
    registerAttribute(L"endellipsis", [flagText] { return flagText(DT_END_ELLIPSIS); },
                      [st](std::wstring_view v) {
                          // Any text is accepted, as everything but "true" clears the flag, so the
                          // setter has no failure to report.
                          ApplyFlag(v, DT_END_ELLIPSIS, *st);
                          return true;
                      });
    registerAttribute(L"wordbreak", [flagText] { return flagText(DT_WORDBREAK); },
                      [st](std::wstring_view v) {
                          ApplyWordBreak(v, *st);
                          return true;
                      });
    registerAttribute(L"noprefix", [flagText] { return flagText(DT_NOPREFIX); },
                      [st](std::wstring_view v) {
                          ApplyFlag(v, DT_NOPREFIX, *st);
                          return true;
                      });
}

}  // namespace curve
