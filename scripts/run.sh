#!/usr/bin/env bash
# Installs what is missing, builds, and opens the program on a library folder:
# the folder given as the first argument, else ./library. A folder without a
# library gets a new one first.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TUSHU_BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh"
"$root/scripts/build.sh" tushu tushu-admin

home="${1:-$root/library}"
mkdir -p "$home"
home="$(cd "$home" && pwd)"
if [ ! -f "$home/set_ini/init_ini.ini" ] || [ ! -f "$home/excel/excel.cab" ]; then
  "$build/src/admin/tushu-admin" --home "$home" init
fi
exec "$build/src/app/tushu" --home "$home"
