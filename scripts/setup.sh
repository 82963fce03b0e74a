#!/usr/bin/env bash
# Installs everything the project needs on a fresh Debian machine: the native
# toolchain and libraries, the test tools, and the page's npm packages.
# Safe to run again: apt and npm skip what is already there.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  libcurl4-openssl-dev nlohmann-json3-dev libspdlog-dev libfmt-dev libasio-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev
  libnotify-dev libsecret-1-dev libsodium-dev
  libbrotli-dev brotli libsimdjson-dev
  libgtest-dev libgmock-dev libcpp-httplib-dev minisign curl
  clang libclang-rt-dev
  xvfb xauth dbus-daemon dbus-x11 gnome-keyring webkit2gtk-driver xdotool
  chromium python3 python3-pytest python3-pytest-xdist python3-selenium imagemagick
  python3-gi gir1.2-glib-2.0 gir1.2-gtk-3.0 libglib2.0-bin libx11-dev desktop-file-utils
)
# Node.js and npm: Debian's, unless the machine has its own already (such a
# nodejs package carries npm itself and conflicts with Debian's npm).
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ -f "$here/ui/package-lock.json" ]; then
  (cd "$here/ui" && { [ -d node_modules ] && npm ls >/dev/null 2>&1 || npm ci --no-audit --no-fund --no-update-notifier; })
elif [ -f "$here/ui/package.json" ]; then
  (cd "$here/ui" && npm install --no-audit --no-fund --no-update-notifier)
fi
