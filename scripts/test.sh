#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once on SQLite and once on a
# private PostgreSQL 15 server that this script starts and stops. Exits non-zero on
# any failure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TUSHU_BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh"
# The screens hold no SQL and every file is formatted; a fault here fails the run at the end,
# after the tests have said what they have to say.
check_rc=0
python3 "$root/scripts/check_sources.py" || check_rc=$?
# The tests build with warnings as errors.
TUSHU_CMAKE_OPTIONS="-DTUSHU_WERROR=ON" "$root/scripts/build.sh"

pgbin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
if [ -z "$pgbin" ] || [ ! -x "$pgbin/initdb" ]; then
  echo "test: PostgreSQL server binaries not found" >&2
  exit 1
fi

# The cluster lives in a private folder; initdb refuses to run as root, so as root the
# server runs as the postgres user.
pgdir="$(mktemp -d /tmp/tushu-pg.XXXXXX)"
run_pg() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}
[ "$(id -u)" -eq 0 ] && chown postgres:postgres "$pgdir"
port=$(( 20000 + RANDOM % 20000 ))
while (echo > /dev/tcp/127.0.0.1/$port) 2>/dev/null; do port=$(( port + 1 )); done

stop_pg() {
  run_pg "$pgbin/pg_ctl" -D "$pgdir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$pgdir"
}
trap stop_pg EXIT

run_pg "$pgbin/initdb" -D "$pgdir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$pgdir/initdb.log" 2>&1 \
  || { cat "$pgdir/initdb.log" >&2; exit 1; }
run_pg "$pgbin/pg_ctl" -D "$pgdir/data" -l "$pgdir/server.log" -w -t 60 \
  -o "-p $port -k $pgdir -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200" start >/dev/null \
  || { cat "$pgdir/server.log" >&2; exit 1; }

export TUSHU_TEST_PG="host=127.0.0.1 port=$port user=postgres dbname=postgres"
export TUSHU_TEST_REQUIRE_PG=1
export QT_QPA_PLATFORM=offscreen

cd "$build"
echo "== tests on SQLite and without a database =="
sqlite_rc=0
ctest --output-on-failure -LE pg --parallel "$(nproc)" || sqlite_rc=$?
echo "== tests on PostgreSQL (port $port) =="
pg_rc=0
ctest --output-on-failure -L pg --parallel "$(nproc)" || pg_rc=$?

# The logic tests once more, built with AddressSanitizer and UndefinedBehaviorSanitizer, in a
# build folder of their own (TUSHU_TEST_SANITIZE=0 skips this).
san_rc=0
if [ "${TUSHU_TEST_SANITIZE:-1}" = 1 ]; then
  sbuild="${build}-sanitize"
  started=$(date +%s)
  export TUSHU_BUILD_DIR="$sbuild" TUSHU_CMAKE_OPTIONS="-DTUSHU_WERROR=ON -DTUSHU_SANITIZE=ON"
  "$root/scripts/build.sh" tushu_core >/dev/null
  mapfile -t logic < <(ctest --test-dir "$sbuild" -N -L logic | sed -n 's/^ *Test *#[0-9]*: *//p' \
    | sed -E 's/_(sqlite|pg)$//' | sort -u)
  "$root/scripts/build.sh" "${logic[@]}"
  echo "== logic tests under the sanitizers, on SQLite and on PostgreSQL =="
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1"
  export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
  (cd "$sbuild" && ctest --output-on-failure -L logic --parallel "$(nproc)") || san_rc=$?
  echo "test: the sanitizer run took $(( $(date +%s) - started )) s"
fi

if [ "$sqlite_rc" -ne 0 ] || [ "$pg_rc" -ne 0 ] || [ "$san_rc" -ne 0 ] || [ "$check_rc" -ne 0 ]; then
  echo "test: FAILED (SQLite run: $sqlite_rc, PostgreSQL run: $pg_rc, sanitizer run: $san_rc," \
    "source check: $check_rc)" >&2
  exit 1
fi
echo "test: all tests passed on SQLite and on PostgreSQL"
