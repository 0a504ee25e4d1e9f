#!/usr/bin/env bash
# Installs the Debian packages Velmora builds and runs with. Does nothing when all are present.
set -euo pipefail

packages=(
  g++ cmake ninja-build ccache pkg-config lld
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-translations-l10n
  firebird3.0-server-core firebird3.0-utils firebird-dev libfbclient2 firebird3.0-server
  libxlsxwriter-dev zlib1g-dev libgcrypt20-dev libcurl4-openssl-dev gettext
  unzip poppler-utils
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core xvfb xauth openbox
  tango-icon-theme
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -q

# firebird3.0-server-core only brings the embedded engine. firebird3.0-server
# brings the network server that the tests of a shared database start as their
# own child, on a port of their own; its system service is never wanted here,
# so it is kept from starting while the package installs, and left disabled.
server_new=0
for p in "${missing[@]}"; do
  if [ "$p" = firebird3.0-server ]; then server_new=1; fi
done
policy=/usr/sbin/policy-rc.d
own_policy=0
if [ $server_new -eq 1 ] && [ ! -e "$policy" ]; then
  printf '#!/bin/sh\n# Services are not started while Velmora installs its packages.\nexit 101\n' | $sudo tee "$policy" >/dev/null
  $sudo chmod 755 "$policy"
  own_policy=1
fi
cleanup() { [ $own_policy -eq 1 ] && $sudo rm -f "$policy"; return 0; }
trap cleanup EXIT

DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"

if [ $server_new -eq 1 ]; then
  $sudo update-rc.d firebird3.0 disable >/dev/null 2>&1 || true
  if [ -d /run/systemd/system ] && command -v systemctl >/dev/null; then
    $sudo systemctl disable --now firebird3.0.service >/dev/null 2>&1 || true
  else
    $sudo deb-systemd-helper disable firebird3.0.service >/dev/null 2>&1 || true
  fi
  # Had the service started all the same, it would hold port 3050 as a stranger.
  if [ -x /etc/init.d/firebird3.0 ] && $sudo /etc/init.d/firebird3.0 status >/dev/null 2>&1; then
    $sudo /etc/init.d/firebird3.0 stop || true
  fi
fi
