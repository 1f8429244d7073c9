#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it.
# Set VL42_SIMULATOR=1 to drive the virtual processor instead of a real one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/configs.sh"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release "${release_options[@]}"

# The processor's udev rule, so that its hidraw node opens without root: installed when it
# is missing or differs, then udev reloads it and applies it to the nodes already there.
rule_src="$root/scripts/udev/70-vl42-10.rules"
rule_dst=/etc/udev/rules.d/70-vl42-10.rules
if ! cmp -s "$rule_src" "$rule_dst"; then
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  echo "Installing $rule_dst"
  if "${sudo[@]}" install -D -m 0644 "$rule_src" "$rule_dst"; then
    "${sudo[@]}" udevadm control --reload-rules 2>/dev/null || true
    "${sudo[@]}" udevadm trigger --subsystem-match=hidraw 2>/dev/null || true
  else
    echo "warning: $rule_dst not installed; opening the processor may need root" >&2
  fi
fi

exec "$root/build/release/ui/vl42dsp" "$@"
