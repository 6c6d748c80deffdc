#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing tushu need.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config ninja-build
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-translations-l10n
  libqt6sql6-sqlite libqt6sql6-psql libgl-dev
  qt6-multimedia-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  qt6-charts-dev libqt6opengl6-dev
  libsqlite3-dev libsodium-dev libxlsxwriter-dev
  python3-openpyxl poppler-utils clang-format
  postgresql postgresql-client
  fonts-noto-cjk xvfb xauth
  yaz
  libzint-dev zbar-tools fonts-dejavu-core
  libzip-dev libfreexl-dev libpq-dev
  libyaz-dev
  chromium wrk
  # the Debian package (scripts/package.sh): icons, the package, its checks and its test
  librsvg2-bin dpkg-dev lintian appstream desktop-file-utils man-db xdotool
)
# Node.js and npm drive the browser tests; a machine that has them from elsewhere keeps them.
command -v node >/dev/null 2>&1 || PACKAGES+=(nodejs)
command -v npm >/dev/null 2>&1 || PACKAGES+=(npm)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
  fi
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# puppeteer-core for the browser tests, at the version the lock file names; it drives the
# system's chromium and downloads no browser of its own.
browser="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/browser"
if [ ! -f "$browser/node_modules/.package-lock.json" ] \
  || [ "$browser/package-lock.json" -nt "$browser/node_modules/.package-lock.json" ]; then
  echo "setup: installing the browser test's node modules"
  (cd "$browser" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
fi
