#!/usr/bin/env bash
# Installs every Debian package that building, running and testing harbor-lights needs.
# Idempotent: asks apt only for what is missing, and updates the package lists only then.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  # libraries the program links
  libjpeg62-turbo-dev libpng-dev libisal-dev libgl-dev libglu1-mesa-dev libegl-dev
  libgl1-mesa-dri libegl-mesa0 libglx-mesa0
  libx11-dev libxext-dev libxss-dev libxrandr-dev libxinerama-dev libxfixes-dev libxdamage-dev libxtst-dev libgtk-3-dev
  libwayland-dev wayland-protocols libxkbcommon-dev
  # unpacking the wlroots source package that the layer-shell protocol comes from
  xz-utils
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils x11-xserver-utils
  libjpeg-turbo-progs imagemagick ffmpeg
  xscreensaver xserver-xorg-core xserver-xorg-video-dummy
  # the Wayland tests: headless compositors, screenshots, keys; the idle
  # daemon of the README's sway set-up
  sway swayidle grim wtype weston
  # packaging
  dpkg-dev file lintian
  # the Windows screen saver: cross compilers, libjpeg's SIMD, tests under Wine,
  # its installer (wixl builds the MSI, msitools reads it)
  g++-mingw-w64-x86-64 nasm wine wine64 googletest
  wixl msitools
)

# --bench: also the peer the benchmarks compare with (make bench); no test needs it.
if [ "${1:-}" = "--bench" ]; then
  packages+=(xscreensaver-gl)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
