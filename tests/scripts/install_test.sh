#!/usr/bin/env bash
# `cmake --install` of a build into temporary folders, once per case of the table below.
# Each time exactly the program, the udev rule, the desktop entry and the icons land there
# (and in the install manifest), with the modes that let users run and read them; the
# program finds every library it needs; the rule is the one scripts/run.sh installs; the
# entry's Exec names the installed program (quoted and escaped where its path needs it) and
# its Icon the installed icons; every PNG icon is a PNG of its folder's size; the scalable
# icon renders; desktop-file-validate accepts the entry without remarks.
# Exits 77 (skipped) when desktop-file-validate is not installed and everything else passed.
# Usage: install_test.sh SOURCE_ROOT BUILD_DIR UDEV_RULES_DIR
set -euo pipefail
root=$1
build=$2
rules_dir=$3
# Under /tmp, not $TMPDIR: the Exec lines expected below hold the folder's path as it is,
# so it must be free of characters that an Exec line quotes.
work=$(mktemp -d /tmp/vl42-install.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL [$case_name]: $*"
  failures=$((failures + 1))
}

icon_sizes=(16 22 24 32 48 64 128 256)
expected_files=(
  bin/vl42dsp
  "$rules_dir/70-vl42-10.rules"
  share/applications/vl42dsp.desktop
  share/icons/hicolor/scalable/apps/vl42dsp.svg
)
for s in "${icon_sizes[@]}"; do
  expected_files+=("share/icons/hicolor/${s}x${s}/apps/vl42dsp.png")
done

# The program's path from an Exec value: the value's own escapes (\\ \s \t \n \r), then the
# first argument's double quotes and the backslashes inside them, then %% for %.
exec_program() {
  local v=$1 unescaped="" out="" i c quoted=0
  for ((i = 0; i < ${#v}; i++)); do
    c=${v:i:1}
    if [[ $c == '\' ]]; then
      i=$((i + 1))
      case ${v:i:1} in
        s) unescaped+=' ' ;;
        t) unescaped+=$'\t' ;;
        n) unescaped+=$'\n' ;;
        r) unescaped+=$'\r' ;;
        *) unescaped+=${v:i:1} ;;
      esac
    else
      unescaped+=$c
    fi
  done
  for ((i = 0; i < ${#unescaped}; i++)); do
    c=${unescaped:i:1}
    if ((quoted)); then
      if [[ $c == '\' ]]; then
        i=$((i + 1))
        out+=${unescaped:i:1}
      elif [[ $c == '"' ]]; then
        quoted=0
      else
        out+=$c
      fi
    elif [[ $c == '"' ]]; then
      quoted=1
    elif [[ $c == ' ' ]]; then
      break
    else
      out+=$c
    fi
  done
  printf '%s' "${out//%%/%}"
}

# Width x height from a PNG's header; nothing when the file is no PNG.
png_size() {
  local sig
  sig=$(od -An -tx1 -N8 "$1" | tr -d ' \n')
  [[ $sig == 89504e470d0a1a0a ]] || return 0
  od -An -tu1 -j16 -N8 "$1" |
    awk '{ print $1*16777216 + $2*65536 + $3*256 + $4 "x" $5*16777216 + $6*65536 + $7*256 + $8 }'
}

validator=$(command -v desktop-file-validate || true)

# name | install prefix (a relative one counts from the work folder, where cmake runs) |
# DESTDIR below the work folder, if any | extra option | the Exec line expected in the entry
cases=(
  "plain prefix, stripped|$work/plain||--strip|Exec=$work/plain/bin/vl42dsp"
  "prefix with a space|$work/two words|||Exec=\"$work/two words/bin/vl42dsp\""
  "prefix with % and \$|$work/50%\$off|||Exec=\"$work/50%%\\\\\$off/bin/vl42dsp\""
  "relative prefix|relative|||Exec=$work/relative/bin/vl42dsp"
  "/usr/local staged under DESTDIR|/usr/local|stage||Exec=/usr/local/bin/vl42dsp"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r case_name prefix destdir option expected_exec <<<"$entry"
  final=$prefix
  [[ $final == /* ]] || final=$work/$prefix
  top=$final
  env_args=()
  if [[ -n $destdir ]]; then
    top=$work/$destdir$final
    env_args=("DESTDIR=$work/$destdir")
  fi
  options=()
  [[ -n $option ]] && options=("$option")
  if ! (cd "$work" && env "${env_args[@]}" cmake --install "$build" --prefix "$prefix" "${options[@]}") >"$work/log.txt" 2>&1; then
    fail "cmake --install failed:"
    cat "$work/log.txt"
    continue
  fi

  # Exactly the expected files, and the manifest (what an uninstall removes) lists them by
  # their final paths, without DESTDIR.
  actual=$(cd "$top" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
  wanted=$(printf '%s\n' "${expected_files[@]}" | LC_ALL=C sort)
  [[ "$actual" == "$wanted" ]] ||
    fail "installed files differ from the expected ones:"$'\n'"$(diff <(echo "$wanted") <(echo "$actual"))"
  manifest=$(LC_ALL=C sort "$build/install_manifest.txt")
  listed=$(for f in "${expected_files[@]}"; do echo "$final/$f"; done | LC_ALL=C sort)
  [[ "$manifest" == "$listed" ]] ||
    fail "install_manifest.txt does not list the installed files:"$'\n'"$(diff <(echo "$listed") <(echo "$manifest"))"

  for f in "${expected_files[@]}"; do
    [[ -f $top/$f ]] || continue
    want_mode=644
    [[ $f == bin/* ]] && want_mode=755
    mode=$(stat -c %a "$top/$f")
    [[ $mode == "$want_mode" ]] || fail "$f has mode $mode, not $want_mode"
  done

  program=$top/bin/vl42dsp
  if [[ -x $program ]]; then
    missing=$(ldd "$program" 2>&1 | grep 'not found' || true)
    [[ -z $missing ]] || fail "the installed program lacks libraries: $missing"
  fi

  cmp -s "$root/scripts/udev/70-vl42-10.rules" "$top/$rules_dir/70-vl42-10.rules" ||
    fail "the installed udev rule is not scripts/udev/70-vl42-10.rules"

  desktop=$top/share/applications/vl42dsp.desktop
  if [[ -f $desktop ]]; then
    exec_lines=$(grep '^Exec=' "$desktop" || true)
    [[ $exec_lines == "$expected_exec" ]] || fail "the entry's Exec is '$exec_lines', not '$expected_exec'"
    target=$(exec_program "${exec_lines#Exec=}")
    [[ -n $destdir ]] && target=$work/$destdir$target
    [[ $target == "$program" && -x $target ]] || fail "Exec runs '$target', not the installed program"
    icon=$(sed -n 's/^Icon=//p' "$desktop")
    [[ -n $icon && -f $top/share/icons/hicolor/scalable/apps/$icon.svg &&
       -f $top/share/icons/hicolor/48x48/apps/$icon.png ]] ||
      fail "the entry's Icon '$icon' names no installed icon"
    if [[ -n $validator ]]; then
      if ! remarks=$("$validator" "$desktop" 2>&1); then
        fail "desktop-file-validate rejects the entry: $remarks"
      elif [[ -n $remarks ]]; then
        fail "desktop-file-validate has remarks on the entry: $remarks"
      fi
    fi
  fi

  for s in "${icon_sizes[@]}"; do
    png=$top/share/icons/hicolor/${s}x${s}/apps/vl42dsp.png
    [[ -f $png ]] || continue
    size=$(png_size "$png")
    [[ $size == "${s}x${s}" ]] || fail "${s}x${s}/apps/vl42dsp.png is '${size:-no PNG}'"
  done
  svg=$top/share/icons/hicolor/scalable/apps/vl42dsp.svg
  if [[ -f $svg ]] && command -v rsvg-convert >/dev/null; then
    rsvg-convert --width=32 --height=32 --format=png --output "$work/svg.png" "$svg" 2>"$work/svg.txt" ||
      fail "the scalable icon does not render: $(cat "$work/svg.txt")"
  fi
done

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
if [[ -z $validator ]]; then
  echo "desktop-file-validate is not installed (Debian: desktop-file-utils); the entry was not validated"
  exit 77
fi
echo "every install case passed"
