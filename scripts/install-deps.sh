#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test (clang and its sanitizer runtime for the
# test build, faketime for scripts/test-clock.sh)
# and run, and the chart pages' library of the local content server.
# Idempotent: installs only what is missing, and refreshes the package lists once
# only when something has to be installed.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  clang clang-format libclang-rt-dev mold
  qt6-base-dev qt6-websockets-dev qt6-multimedia-dev libxcb1-dev
  qt6-webengine-dev qt6-webchannel-dev libqt6webenginecore6-bin qt6-pdf-dev
  libmosquitto-dev mosquitto mosquitto-clients
  nlohmann-json3-dev libspdlog-dev libfmt-dev libssl-dev openssl
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  python3 python3-websockets python3-paho-mqtt
  fonts-noto-cjk tzdata
  faketime
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The charting library of the local content server's chart pages (npm, from a checked-in lock file).
bash "$(dirname "$0")/install-web.sh"
