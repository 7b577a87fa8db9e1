#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need,
# when any is missing. Safe to run again.
set -euo pipefail

packages=(
  cmake ninja-build g++ ccache pkg-config
  libssl-dev openssl libusb-1.0-0-dev libhpdf-dev libharfbuzz-dev zlib1g-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  libmodbus-dev
  owserver ow-shell
  srecord
  qpdf poppler-utils libfontconfig-dev libfreetype-dev
  libwxgtk3.2-dev libgtk-3-dev libx11-dev libxtst-dev xvfb xauth fonts-dejavu-core
  wx3.2-i18n gettext
  tzdata
)

missing=()
for p in "${packages[@]}"; do
  if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
