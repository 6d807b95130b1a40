#!/usr/bin/env bash
# Installs the Debian packages harbor-lights needs, by what they are for:
#   scripts/install-deps.sh [--test] [--fuzz] [--package] [--windows] [--bench] [--all]
# Without options: what building and running the program needs (make run).
# Each option adds its group (make test, make fuzz, make package, make windows,
# make bench); --all is every group. Idempotent: asks apt only for what is
# missing, and updates the package lists only then.
set -euo pipefail

# Building and running: the program and its modules (make run).
run_packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config
  # libraries the program links
  libjpeg62-turbo-dev libpng-dev libisal-dev libgl-dev libglu1-mesa-dev libegl-dev
  libgl1-mesa-dri libegl-mesa0 libglx-mesa0
  libx11-dev libxext-dev libxss-dev libxrandr-dev libxinerama-dev libxfixes-dev libxdamage-dev libxtst-dev libgtk-3-dev
  libwayland-dev wayland-protocols libxkbcommon-dev
  # the idle watcher: KDE's idle protocol, GNOME's idle monitor on the session bus
  plasma-wayland-protocols libdbus-1-dev
  # unpacking the wlroots source package that the layer-shell protocol comes from
  xz-utils
  # make run: xdpyinfo tells whether there is an X display to run on
  x11-utils
)

# --- test group (make test, make test-asan): the tests and the benchmarks they build ---
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils x11-xserver-utils
  # gio: launches the idle watcher's autostart entry as a session would
  libglib2.0-bin
  libjpeg-turbo-progs imagemagick ffmpeg
  xscreensaver xserver-xorg-core xserver-xorg-video-dummy
  # the Wayland tests: headless compositors, screenshots, keys; the idle
  # daemon of the README's sway set-up
  sway swayidle grim wtype weston
  # KDE's and GNOME's compositors headless, on a private session bus, with
  # the screenshot and input scripts' D-Bus and imaging modules
  kwin-wayland mutter dbus-daemon dbus-bin python3-dbus python3-pil
)
# --- end of the test group ---

# libFuzzer (make fuzz, make fuzz-long): clang and its runtimes.
fuzz_packages=(
  clang libclang-rt-14-dev
)

# The Debian package (make package; make test checks the package too).
package_packages=(
  dpkg-dev file lintian
)

# --- windows group (make windows, make test-windows) ---
windows_packages=(
  # cross compilers, libjpeg's SIMD; apt unpacks libjpeg-turbo's source with dpkg-source
  g++-mingw-w64-x86-64 nasm dpkg-dev
  # the tests: GoogleTest's sources, built for Windows, run under Wine on a private X
  # server, driven with xdotool and looked at with ImageMagick's import and convert
  googletest wine wine64 xvfb xauth xdotool imagemagick
  # the installer: wixl builds the MSI, msitools reads and amends it
  wixl msitools
)
# --- end of the windows group ---

# The peer hack the benchmarks compare with (make bench); no test needs it.
bench_packages=(
  xscreensaver-gl
)

packages=("${run_packages[@]}")
for option in "$@"; do
  case "$option" in
    --test) packages+=("${test_packages[@]}" "${package_packages[@]}") ;;
    --fuzz) packages+=("${fuzz_packages[@]}") ;;
    --package) packages+=("${package_packages[@]}") ;;
    --windows) packages+=("${windows_packages[@]}") ;;
    --bench) packages+=("${test_packages[@]}" "${bench_packages[@]}") ;;
    --all)
      packages+=("${test_packages[@]}" "${fuzz_packages[@]}" "${package_packages[@]}" "${windows_packages[@]}"
                 "${bench_packages[@]}") ;;
    *)
      echo "usage: install-deps.sh [--test] [--fuzz] [--package] [--windows] [--bench] [--all]" >&2
      exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    case " ${missing[*]} " in *" $p "*) ;; *) missing+=("$p") ;; esac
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
