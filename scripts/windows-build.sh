#!/usr/bin/env bash
# The Windows build, made on Debian with mingw-w64 and checked under Wine.
#
#   scripts/windows-build.sh program   (make windows)       the program and its tools in build-windows/, packed
#                                                           into dist/quillwatch-windows-x64.zip and
#                                                           dist/quillwatch-windows-x64-setup.exe
#   scripts/windows-build.sh test      (make test-windows)  the core, its tools and its tests in
#                                                           build-windows-tests/, run through ctest under Wine,
#                                                           then qw-watch.exe --once against a local board, and
#                                                           where Qt for Windows is built, the packed window
#                                                           through a round (tests/windows/window_round.sh)
#
# The libraries come from scripts/windows-deps.sh (built once per machine). JOBS sets the parallelism.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
mode=${1:-}
jobs=${JOBS:-2}

configure() {
  local build=$1
  shift
  cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/windows/mingw-w64.cmake" \
    -DQW_WINDOWS_PREFIXES="$prefixes" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
}

# A Wine prefix of the build's own, made once; its server stays up while the tests run.
wine_ready() {
  export WINEPREFIX="$root/$1/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winedbg.exe="
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "windows-build: making the Wine prefix $WINEPREFIX"
    wineboot -i >/dev/null 2>&1
  fi
  # The prefix is the build's own: a server left from an earlier run makes way for one that stays.
  wineserver -k 2>/dev/null || true
  wineserver -p
  trap 'wineserver -k 2>/dev/null || true' EXIT
  # The prefix's services start with its first program and live as long as the server: started by a test,
  # they would keep ctest's output pipe open and that test would never end. Started here, apart from it.
  wine wineboot </dev/null >/dev/null 2>&1
}

# The program and its tools, built and packed.
package() {
  prefixes=$(scripts/windows-deps.sh --print-prefixes | tail -n 1)
  configure build-windows -DQW_TESTS=OFF
  cmake --build build-windows -j "$jobs"
  bash scripts/windows-package.sh build-windows "$prefixes" dist
}

case $mode in
  program)
    package
    ;;
  test)
    prefixes=$(scripts/windows-deps.sh --core --print-prefixes | tail -n 1)
    build=build-windows-tests
    configure "$build" -DQW_CORE_ONLY=ON -DQW_TESTS=ON \
      "-DCMAKE_CROSSCOMPILING_EMULATOR=$root/scripts/wine-run.sh"
    wine_ready "$build"
    cmake --build "$build" -j "$jobs"
    (cd "$build" && ctest --output-on-failure -j "$jobs")
    bash tests/windows/watch_once.sh "$build"
    # The window needs Qt for Windows, which make windows builds (too long for CI): where it is built, the
    # package is made and its window run through a round.
    if scripts/windows-deps.sh --qt-built; then
      wineserver -k 2>/dev/null || true
      package
      bash tests/windows/window_round.sh dist/quillwatch-windows-x64.zip build-windows
    else
      echo "window_round: skipped: Qt for Windows is not built on this machine (make windows builds it)"
    fi
    ;;
  *)
    echo "usage: scripts/windows-build.sh program|test" >&2
    exit 2
    ;;
esac
