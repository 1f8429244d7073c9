#!/usr/bin/env bash
# Fails when a source file includes a header its library may not use:
#   platform/  platform/ only; Qt only in its platform/qt_* files
#   device/    platform/; hidapi (behind the HID seam) and readerwriterqueue; no Qt
#   manager/   device/, platform/, toolkit/ (the control binding), cJSON; no Qt of its own
#   toolkit/   platform/, Qt, libzip
#   sim/       the HID seam (device/hid_backend.h) and platform/; no Qt
#   ui/        everything
# tests/ and bench/ may include anything and are not checked.
# Usage: scripts/check-includes.sh [ROOT]   (ROOT defaults to this repository)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
root=$(cd "$root" && pwd)

# Project headers each library may include, besides its own: folders, or single files.
declare -A may_use=(
  [platform]=""
  [device]="platform/"
  [manager]="device/ platform/ toolkit/"
  [toolkit]="platform/"
  [sim]="platform/ device/hid_backend.h"
  [ui]="*"
)
# Third-party headers and the libraries that may include them (a file glob below root).
declare -A library_of=(
  [hidapi]="device/* ui/*"
  [readerwriterqueue]="device/* ui/*"
  [cjson]="manager/* ui/*"
  [zip]="toolkit/* ui/*"
  [libudev]="platform/* ui/*"
  [qt]="platform/qt_* toolkit/* ui/*"
)

# Sets party to the third-party library of an angle-bracket include, or to nothing for the
# C and C++ libraries and POSIX.
third_party() {
  case $1 in
    Q[A-Z]* | Qt[A-Z]*/* | Qt[A-Z]*) party=qt ;;
    hidapi.h | hidapi/*) party=hidapi ;;
    readerwriterqueue/* | readerwriterqueue.h | atomicops.h) party=readerwriterqueue ;;
    cjson/* | cJSON.h) party=cjson ;;
    zip.h | zipconf.h) party=zip ;;
    libudev.h) party=libudev ;;
    *) party="" ;;
  esac
}

# True when file (relative to root) matches one of the space-separated globs.
matches_any() {
  local file=$1 glob globs
  read -ra globs <<<"$2"
  for glob in "${globs[@]}"; do
    # shellcheck disable=SC2053
    [[ $file == $glob ]] && return 0
  done
  return 1
}

include_line='^[[:space:]]*#[[:space:]]*include[[:space:]]*(["<])([^">]+)[">]'
status=0
files=0
crossings=0
report() {
  echo "$1:$2: includes $3: $4" >&2
  crossings=$((crossings + 1))
  status=1
}

for lib in "${!may_use[@]}"; do
  [[ -d $root/$lib ]] || continue
  while IFS= read -r -d '' path; do
    file=${path#"$root/"}
    dir=${file%/*}
    files=$((files + 1))
    while IFS=: read -r line text; do
      [[ $text =~ $include_line ]] || continue
      kind=${BASH_REMATCH[1]}
      header=${BASH_REMATCH[2]}
      if [[ $kind == '<' ]]; then
        third_party "$header"
        [[ -z $party ]] && continue
        matches_any "$file" "${library_of[$party]}" ||
          report "$file" "$line" "<$header>" "$party headers are not for $lib/"
        continue
      fi
      # A quoted include: the file's own folder first, then the project root.
      if [[ -e $root/$dir/$header ]]; then
        target=$dir/$header
      else
        target=$header
      fi
      if [[ $target == *..* || $target == ./* || $target == */./* ]]; then
        target=$(realpath -m --relative-to="$root" "$root/$target")
      fi
      target_lib=${target%%/*}
      [[ $target == "$target_lib" ]] && target_lib=""
      [[ $target_lib == "$lib" ]] && continue
      allowed=${may_use[$lib]}
      [[ $allowed == "*" ]] && continue
      ok=0
      read -ra entries <<<"$allowed"
      for entry in "${entries[@]}"; do
        if [[ $entry == */ && $target == "$entry"* ]] || [[ $target == "$entry" ]]; then
          ok=1
          break
        fi
      done
      ((ok)) || report "$file" "$line" "\"$header\"" "$lib/ may use only ${allowed:-itself}"
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$path" || true)
  done < <(find "$root/$lib" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \
           -o -name '*.cc' -o -name '*.inc' \) -print0)
done

if ((files == 0)); then
  echo "check-includes: no source files found under $root" >&2
  exit 1
fi
if ((status)); then
  echo "check-includes: $crossings include(s) cross the library boundaries" >&2
else
  echo "check-includes: $files files, no include crosses a library boundary"
fi
exit $status
