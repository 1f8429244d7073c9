#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it.
# Set VL42_SIMULATOR=1 to drive the virtual processor instead of a real one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/configs.sh"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release "${release_options[@]}"
exec "$root/build/release/ui/vl42dsp" "$@"
