#!/usr/bin/env bash
# Installs what is missing, builds the program as scripts/run.sh does and installs it under
# PREFIX (default /usr/local), with `sudo` when PREFIX is not the user's to write: the
# program, the processor's udev rule, the desktop entry and the icon. udev then reloads its
# rules, so that the processor opens without root once it is plugged in.
# Usage: scripts/install.sh [PREFIX]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/configs.sh"
prefix=${1:-/usr/local}
case $prefix in
  /*) ;;
  *) prefix=$(pwd)/$prefix ;;
esac
[[ $prefix == / ]] || prefix=${prefix%/}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" release "${release_options[@]}"

# sudo unless the nearest folder of PREFIX that exists is the user's to write.
existing=$prefix
while [[ ! -e $existing ]]; do
  existing=$(dirname "$existing")
done
sudo=()
if [[ $(id -u) -ne 0 && ! -w $existing ]]; then
  sudo=(sudo)
fi
"${sudo[@]}" cmake --install "$root/build/release" --prefix "$prefix" --strip
if ((${#sudo[@]})); then
  # The manifest stays the user's, so that a later install into a folder of the user's
  # can write it again.
  sudo chown "$(id -u):$(id -g)" "$root/build/release/install_manifest.txt"
fi

# udev reads rules from /usr/local/lib/udev/rules.d and /usr/lib/udev/rules.d (and from
# /etc/udev/rules.d, where scripts/run.sh puts the same rule); other prefixes are not read.
case $prefix in
  /usr/local | /usr)
    udev_sudo=()
    [[ $(id -u) -eq 0 ]] || udev_sudo=(sudo)
    "${udev_sudo[@]}" udevadm control --reload-rules 2>/dev/null || true
    "${udev_sudo[@]}" udevadm trigger --subsystem-match=hidraw 2>/dev/null || true
    ;;
  *)
    echo "note: udev does not read rules under $prefix; to open the processor without root," \
         "copy $prefix/lib/udev/rules.d/70-vl42-10.rules into /etc/udev/rules.d" >&2
    ;;
esac
echo "Installed under $prefix: start \"Pelcor DSP Audio\" from the desktop's menu, or $prefix/bin/vl42dsp"
