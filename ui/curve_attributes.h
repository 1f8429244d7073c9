// Attribute value rules shared by the curve controls' label-style attributes.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "toolkit/ui_defs.h"

namespace curve {

// "align": a value containing "left", "center" or "right" (each tested, in that order)
// sets the horizontal DT_ flags. Returns false, changing nothing, when it contains none.
bool ApplyAlign(std::wstring_view value, UINT& style);
// "valign": "top", "vcenter" or "bottom" (each tested, in that order).
bool ApplyVAlign(std::wstring_view value, UINT& style);
// "wordbreak": "true" breaks lines (DT_WORDBREAK | DT_EDITCONTROL, no DT_SINGLELINE);
// anything else the reverse.
void ApplyWordBreak(std::wstring_view value, UINT& style);
// Sets flag when value is "true", clears it otherwise.
void ApplyFlag(std::wstring_view value, UINT flag, UINT& style);
// A hexadecimal ARGB colour, one leading "#" skipped, read up to the first character that
// is not a hexadecimal digit. False when there is no digit.
bool ParseHexColor(std::wstring_view value, DWORD& color);
// "curvecolor": "#AARRGGBB #AARRGGBB ...". The first "#" is skipped and the rest split at
// every blank followed by "#"; each piece is read as ParseHexColor reads it (0 when it
// has no digit). Writes at most maxColors colours and returns how many pieces it kept.
int ParseCurveColors(std::wstring_view value, DWORD* colors, int maxColors);

// Registers the label-style text attributes both curve controls take ("align", "valign",
// "endellipsis", "wordbreak", "noprefix") on style, through the control's own
// registration call (CControlUI::RegisterAttribute is protected, so the control passes it).
using AttributeRegistrar = std::function<void(LPCTSTR name, std::function<std::wstring()> getter,
                                              std::function<bool(std::wstring_view)> setter)>;
void RegisterTextStyleAttributes(const AttributeRegistrar& registerAttribute, UINT& style);

}  // namespace curve
