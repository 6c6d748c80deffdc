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
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
