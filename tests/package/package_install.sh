#!/usr/bin/env bash
# The package of a build (argument: the build folder): made by scripts/package.sh, installed with
# dpkg, a new library made and checked by the installed tushu-admin with a fresh HOME, the installed
# desk program started under Xvfb until its login window shows, then purged, leaving nothing of
# the package behind but the user's library.
set -euo pipefail
build="$1"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

if [ "$(id -u)" -ne 0 ]; then
  echo "package test: installing a package needs root; skipped"
  exit 77
fi
if dpkg-query -W -f='${Status}' tushu 2>/dev/null | grep -q 'ok installed'; then
  echo "package test: a tushu package is installed on this machine already; left alone, skipped"
  exit 77
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/tushu-package-test.XXXXXX")"
installed=0
finish() {
  if [ "$installed" = 1 ]; then
    dpkg --purge tushu >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap finish EXIT
fail() {
  echo "package test: $*" >&2
  exit 1
}

deb="$(TUSHU_BUILD_DIR="$build" "$root/scripts/package.sh" "$work/out" | tail -n 1)"
[ -f "$deb" ] || fail "no package made"
installed=1
dpkg -i "$deb" || fail "dpkg -i $deb failed"
dpkg-query -L tushu > "$work/files"

# A user of the installed programs: a fresh HOME, no library named, no display of the tests.
export HOME="$work/home"
mkdir -p "$HOME"
unset TUSHU_HOME XDG_DATA_HOME QT_QPA_PLATFORM TUSHU_PASSWORD
library="$HOME/.local/share/tushu"
[ "$(/usr/bin/tushu-admin --version)" = "tushu-admin $(/usr/bin/tushu --version | cut -d' ' -f2)" ] \
  || fail "the programs disagree on the version"
echo secret | /usr/bin/tushu-admin init --operator 管理员 || fail "tushu-admin init failed"
[ "$(stat -c %a "$library")" = 700 ] || fail "$library is not owner-only"
[ -f "$library/excel/excel.cab" ] && [ -f "$library/report/bookCode.json" ] || fail "init made no library in $library"
check="$(/usr/bin/tushu-admin check)" || fail "tushu-admin check failed"
grep -qx "图书馆文件夹：$library" <<< "$check" || fail "check names another folder: $check"

# The desk program on X until its login window shows (two minutes at the most).
cat > "$work/desk.sh" <<'DESK'
#!/usr/bin/env bash
/usr/bin/tushu > "$1" 2>&1 &
pid=$!
for _ in $(seq 1 240); do
  if xdotool search --all --onlyvisible --pid "$pid" --name '^登录$' >/dev/null 2>&1; then
    kill "$pid"
    wait "$pid" 2>/dev/null
    exit 0
  fi
  kill -0 "$pid" 2>/dev/null || exit 1
  sleep 0.5
done
kill "$pid"
exit 1
DESK
chmod +x "$work/desk.sh"
xvfb-run -a -s "-screen 0 1280x1024x24" "$work/desk.sh" "$work/desk.log" \
  || fail "tushu showed no login window: $(cat "$work/desk.log")"

# Purged: no file of the package is left, nor a folder only it had; the user's library stays.
dpkg --purge tushu || fail "dpkg --purge failed"
installed=0
left=()
while IFS= read -r path; do
  [ "$path" = /. ] && continue
  [ -e "$path" ] || continue
  if [ ! -d "$path" ] || ! dpkg-query -S "$path" >/dev/null 2>&1; then
    left+=("$path")
  fi
done < "$work/files"
[ ${#left[@]} -eq 0 ] || fail "left behind: ${left[*]}"
[ -f "$library/excel/excel.cab" ] || fail "the purge took the user's library"
echo "package test: $(basename "$deb") installed, used and purged"
