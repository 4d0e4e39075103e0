#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need; with --windows, those of the
# Windows build instead (make windows, make test-windows).
# Quiet when everything is already present; uses sudo only when not root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-multimedia-dev libqt6svg6
  libcurl4-openssl-dev libcurl3-gnutls libssl-dev openssl libsqlite3-dev
  # (Boost.Regex is used header-only, from the Boost 1.81 headers scripts/boost-headers.sh fetches: no package)
  # proposing a scheme: an HTML5 parser; JSON for the scheme files, qw-propose and the renderer's protocol
  libgumbo-dev nlohmann-json3-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev xvfb xauth
  # the end-to-end run: a system tray for the virtual display, and X input
  trayer xdotool
  # the notification tests run a session bus of their own
  dbus-daemon
  # the install test checks the desktop entry with desktop-file-validate
  desktop-file-utils
  # every caption of the window is Chinese: a font with its glyphs
  fonts-wqy-microhei
)

if [ "${1:-}" = --windows ]; then
  packages=(
    cmake ninja-build pkg-config zip python3
    # the cross compilers (posix threads: std::thread and std::mutex), zlib for libcurl, the installer maker
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev nsis
    # the libraries' sources: apt-get source and dpkg-source; GoogleTest's sources and nlohmann-json's headers
    dpkg-dev googletest nlohmann-json3-dev
    # their builds: make; SQLite makes its parser's tables with tclsh, OpenSSL configures itself with perl
    make tcl perl
    # Qt's host tools (moc, rcc, uic) for the Windows Qt
    qt6-base-dev qt6-base-dev-tools
    # the tests run under Wine; the window's check under a virtual display, clicked with xdotool, its
    # screenshots taken with ImageMagick's import, its Chinese captions drawn with a font that has them
    wine wine64 xvfb xauth xdotool imagemagick fonts-wqy-microhei unzip
  )
  # gumbo's sources come from npm's package.
  command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
