#!/usr/bin/env bash
# Installs what is missing, builds Release and runs every benchmark program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/configs.sh"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" bench "${bench_options[@]}"
# The curve-control benchmark needs a Qt platform; without a display use the offscreen one.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
fi
for b in "$root"/build/bench/bench/bench_*; do
  [[ -x "$b" ]] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
