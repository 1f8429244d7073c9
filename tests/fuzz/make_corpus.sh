#!/usr/bin/env bash
# Makes the seed corpora in tests/fuzz/corpus/ afresh: a few small inputs per target, from
# the program's own skin files, its writers and the virtual processor (vl42_fuzz_seeds),
# and archives packed with zip. The result is kept in the tree; run this only when a
# format changes.
# Usage: tests/fuzz/make_corpus.sh [FUZZ_BUILD_DIR]   (default build/fuzz, already built)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build/fuzz}
out=$here/corpus
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

rm -rf "$out"
mkdir -p "$out"
"$build/tests/fuzz/vl42_fuzz_seeds" "$out"

# Base64: the alphabet's edge cases and a scene name as a whole-device file carries it.
mkdir -p "$out/base64"
printf '\x40Zm9vYmFy' >"$out/base64/plain"
printf '\x10Zg==Zm8=' >"$out/base64/fill_mid_text"
printf '\x00U\x00c\x00e\x00n\x00e\x00 \x001\x00\x00\x00' >"$out/base64/scene_name"
printf '\x03 -_*\n=Zm9v' >"$out/base64/outside_alphabet"

# Code pages: ASCII, CP936 (the processor's scene names), UTF-8 and UTF-16 of Chinese text.
mkdir -p "$out/codepage"
printf '\x10Scene 1' >"$out/codepage/ascii"
printf '\x08\xb3\xa1\xbe\xb0\x31\x80\xff' >"$out/codepage/cp936"
printf '\x20\xe5\x9c\xba\xe6\x99\xaf\xf0\x9f\x8e\xb5\xed\xa0\x80' >"$out/codepage/utf8"
printf '\x06\x3a\x57\x6f\x66\x00\xd8\x00\xdc\x00\xd8' >"$out/codepage/utf16"

# Language tables and the skin index: the start of each table, and the index.
mkdir -p "$out/language_table"
for lan in cn en; do
  { head -n 12 "$root/skin/lan/lan_$lan.xml"; echo '</Language>'; } >"$out/language_table/lan_$lan.xml"
done
grep -m1 -n 'update_tips' "$root/skin/lan/lan_en.xml" >/dev/null &&
  { echo '<Language>'; grep -E 'update_tips|same_name_tips|load_scene_tips1' "$root/skin/lan/lan_en.xml"; echo '</Language>'; } \
    >"$out/language_table/formats.xml"
cp "$root/skin/xml/res.xml" "$out/language_table/res.xml"

# Layouts: the option byte (the screen scale), then the skin's small layouts and one with
# every control of the program.
mkdir -p "$out/layout_builder"
for f in option_menu loading msg about checkbox_msg; do
  { printf '\x01'; cat "$root/skin/xml/$f.xml"; } >"$out/layout_builder/$f.xml"
done
{ printf '\x02'; cat <<'XML'; } >"$out/layout_builder/program_controls.xml"
<Window size="400,300"><Font id="0" size="12" default="true"/>
<VerticalLayout inset="4,4,4,4" childpadding="2">
  <HorizontalLayout height="30"><SButton name="sb" text="S" width="60"/><CircleProgress name="cp" width="30"/>
    <Combo name="co" width="80"><ListLabelElement text="a"/><ListLabelElement text="b"/></Combo>
    <Edit name="ed" width="60"/><Slider name="sl" width="80" min="0" max="40" value="10"/></HorizontalLayout>
  <Curve name="curve" height="120"/>
  <CurveAc name="curveac"/>
  <Label float="true" pos="10,10,60,30" text="${tips}"/>
</VerticalLayout></Window>
XML

# Skin archives: the password of skin_archive_fuzz.cpp; deflated, stored, with a folder,
# and one without a password.
mkdir -p "$out/skin_archive" "$tmp/zip/xml"
cp "$root/skin/xml/option_menu.xml" "$tmp/zip/xml/"
printf 'x' >"$tmp/zip/one"
(cd "$tmp/zip" && zip -q -X -P vl42-fuzz "$out/skin_archive/deflated.zip" xml/option_menu.xml one &&
  zip -q -X -0 -P vl42-fuzz "$out/skin_archive/stored.zip" one &&
  zip -q -X -P vl42-fuzz "$out/skin_archive/folder.zip" xml xml/option_menu.xml &&
  zip -q -X "$out/skin_archive/plain.zip" one)

echo "seeds in $out:"
(cd "$out" && for d in */; do printf '  %-16s %s files\n' "${d%/}" "$(ls "$d" | wc -l)"; done)
