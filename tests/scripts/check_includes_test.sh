#!/usr/bin/env bash
# scripts/check-includes.sh against a copy of the libraries: the copy passes as it is;
# then each include of the table below is planted in a file of its own, and the check
# must fail naming exactly the files whose include crosses a library boundary.
# Usage: check_includes_test.sh SOURCE_ROOT
set -euo pipefail
root=$1
check=$root/scripts/check-includes.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for lib in platform device manager toolkit ui sim; do
  cp -r "$root/$lib" "$work/"
done

if ! "$check" "$work" >"$work/pristine.txt" 2>&1; then
  echo "FAIL: the unchanged libraries do not pass:"
  cat "$work/pristine.txt"
  exit 1
fi

# file planted | include line | crosses (1) or allowed (0)
cases=(
  'sim/planted_a.h|#include "device/dsp_device.h"|1'
  'sim/planted_b.h|#include "device/hid_backend.h"|0'
  'sim/planted_c.h|#include <QtCore/QString>|1'
  'device/planted_a.h|#include "ui/msg_wnd.h"|1'
  'device/planted_b.h|#include "../toolkit/control_ui.h"|1'
  'device/planted_c.h|#include <QString>|1'
  'device/planted_d.h|  #  include "manager/profile.h"|1'
  'device/planted_e.h|#include "platform/clock.h"|0'
  'manager/planted_a.h|#include <QWidget>|1'
  'manager/planted_b.h|#include "ui/sbutton_ui.h"|1'
  'manager/planted_c.h|#include "toolkit/control_ui.h"|0'
  'manager/planted_d.h|#include "device/base64.h"|0'
  'platform/planted_a.h|#include <QScreen>|1'
  'platform/qt_planted.cpp|#include <QScreen>|0'
  'platform/planted_b.h|#include "device/base64.h"|1'
  'toolkit/planted_a.h|#include "ui/sbutton_ui.h"|1'
  'toolkit/planted_b.h|#include "manager/profile.h"|1'
  'toolkit/planted_c.h|#include <QWidget>|0'
  'ui/planted_a.h|#include "sim/virtual_processor.h"|0'
  'ui/planted_b.h|#include <QWidget>|0'
)
for entry in "${cases[@]}"; do
  IFS='|' read -r file include _ <<<"$entry"
  printf '#pragma once\n%s\n' "$include" >"$work/$file"
done

if "$check" "$work" >"$work/planted.txt" 2>&1; then
  echo "FAIL: the check passed with crossings planted:"
  cat "$work/planted.txt"
  exit 1
fi

status=0
for entry in "${cases[@]}"; do
  IFS='|' read -r file include crosses <<<"$entry"
  if grep -q "^$file:2: " "$work/planted.txt"; then reported=1; else reported=0; fi
  if ((reported != crosses)); then
    echo "FAIL: $file ($include): reported $reported, expected $crosses"
    status=1
  fi
done
if ((status)); then
  cat "$work/planted.txt"
else
  echo "all ${#cases[@]} planted includes judged as expected"
fi
exit $status
