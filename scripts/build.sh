#!/usr/bin/env bash
# Configures and builds one configuration into build/NAME.
# Usage: scripts/build.sh NAME [cmake options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
name=$1
shift
cmake -S "$root" -B "$root/build/$name" -G Ninja "$@"
cmake --build "$root/build/$name" -j"$(nproc)"
