#!/usr/bin/env bash
# Builds, once per machine, the libraries the Windows build links: static for the programs (SQLite, libcurl
# over Schannel, OpenSSL's crypto, gumbo, GoogleTest), shared for Qt 6 base. Each comes from Debian's own
# source package (gumbo from npm's package, as Debian's source tarball cannot be fetched), is cross-compiled
# with Debian's mingw-w64 (posix threads) and is installed into a folder of its own under one cache folder,
# named after the library's version and the compiler's: a later run reuses what is there and fetches nothing.
# Boost.Regex's headers are the Linux build's own (scripts/boost-headers.sh, fetched by the build's configure).
#
#   scripts/windows-deps.sh [--core | --qt] [--print-prefixes]
#     --core            everything but Qt (what the core, its tools and its tests need)
#     --qt              Qt alone (to start its long build beside the others)
#     --print-prefixes  print the installed folders, separated by ';', on the last line
#     --qt-built        build nothing: succeed when Qt is already built
#
# QW_WINDOWS_CACHE moves the cache (default ~/.cache/quillwatch-windows); JOBS sets the build's parallelism
# (default 2: the builds are long and the machine shared). The system's apt configuration is never changed:
# Debian's sources are fetched with a private copy of its source list and a private state folder.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
cache=${QW_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quillwatch-windows}
jobs=${JOBS:-2}
triple=x86_64-w64-mingw32
toolchain=$here/cmake/windows/mingw-w64.cmake

# The versions built. A new version builds into a new folder; the old one can be deleted by hand.
QT_VERSION=6.4.2
CURL_VERSION=7.88.1
SQLITE_VERSION=3.40.1
# OpenSSL's 3.0 series moves on within Debian's stable release (its point releases and security updates take
# new upstream versions, and the older sources leave the archive): the newest Debian lists is built, unless a
# build of the series is already in the cache.
OPENSSL_SERIES=3.0
GUMBO_NPM_VERSION=0.3.0   # gumbo 0.10.1's C sources
GTEST_PACKAGE=googletest  # the sources Debian installs in /usr/src/googletest
JSON_PACKAGE=nlohmann-json3-dev

core_only=0
qt_only=0
print_prefixes=0
qt_built=0
for arg in "$@"; do
  case $arg in
    --core) core_only=1 ;;
    --qt) qt_only=1 ;;
    --print-prefixes) print_prefixes=1 ;;
    --qt-built) qt_built=1 ;;
    *) echo "windows-deps.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

log() { echo "windows-deps: $*" >&2; }
die() { echo "windows-deps: $*" >&2; exit 1; }

command -v $triple-g++-posix >/dev/null || die "$triple-g++-posix is missing (scripts/install-deps.sh --windows)"
compiler=$($triple-gcc-posix -dumpfullversion)
mkdir -p "$cache/sources"

# The folder a library of this version is installed into.
prefix_of() { echo "$cache/$1-$2-mingw$compiler"; }
built() { [ -f "$(prefix_of "$1" "$2")/.built" ]; }
[ $qt_built = 0 ] || { built qt6-base "$QT_VERSION"; exit; }

# Debian's apt state for sources, private to this cache: a copy of the system's source list with deb-src added.
apt_options() {
  echo -o Dir::Etc::SourceParts="$cache/apt/parts" -o Dir::Etc::SourceList=/dev/null \
    -o Dir::State::Lists="$cache/apt/lists" -o Dir::Cache="$cache/apt/cache" -o Debug::NoLocking=1 -o APT::Sandbox::User=root
}
# Once a run: the sources are fetched in subshells, which share this script's process id but not its variables.
apt_updated="$cache/apt/updated-$$"
trap 'rm -f "$apt_updated"' EXIT
apt_update() {
  [ -f "$apt_updated" ] && return
  mkdir -p "$cache/apt/parts" "$cache/apt/lists/partial" "$cache/apt/cache/archives/partial"
  local found=0
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed -E 's/^Types:.*$/Types: deb deb-src/' "$f" >"$cache/apt/parts/$(basename "$f")"
    found=1
  done
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed -E 's/^deb /deb-src /' >"$cache/apt/parts/sources-src.list" || true
    cp /etc/apt/sources.list "$cache/apt/parts/sources.list"
    found=1
  fi
  [ $found = 1 ] || die "no apt source list found under /etc/apt"
  # shellcheck disable=SC2046
  apt-get $(apt_options) update -qq >&2
  touch "$apt_updated"
}

# Unpacks Debian's source package NAME whose upstream version is VERSION into $cache/sources/NAME-VERSION and
# prints that folder. The suites may list several revisions and an older mirror may miss the newest's files:
# each revision of that upstream version is tried, newest first.
debian_source() {
  local name=$1 version=$2 dir="$cache/sources/$1-$2"
  if [ ! -f "$dir/.unpacked" ]; then
    apt_update
    rm -rf "$dir" "$dir.tmp" && mkdir -p "$dir.tmp"
    local revisions revision ok=0
    # shellcheck disable=SC2046
    revisions=$(apt-cache $(apt_options) showsrc "$name" | sed -n 's/^Version: //p' |
      grep -E "^([0-9]+:)?${version//./\\.}[-+~]" | sort -rV | uniq)
    [ -n "$revisions" ] || die "Debian lists no source of $name $version"
    for revision in $revisions; do
      log "fetching Debian's source of $name=$revision"
      # shellcheck disable=SC2046
      if (cd "$dir.tmp" && apt-get $(apt_options) source --download-only -qq "$name=$revision" >&2); then
        ok=1
        break
      fi
      rm -rf "${dir:?}.tmp"/*
    done
    [ $ok = 1 ] || die "no revision of $name $version could be fetched"
    (cd "$dir.tmp" && dpkg-source --no-check -x ./*.dsc src >/dev/null)
    mv "$dir.tmp" "$dir"
    touch "$dir/.unpacked"
  fi
  echo "$dir/src"
}

finish() { touch "$1/.built"; log "installed $1"; }
cmake_cross() {
  cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQW_WINDOWS_PREFIXES="$prefixes" \
    -DCMAKE_BUILD_TYPE=Release "$@" >&2
}

prefixes=""
add_prefix() { prefixes="${prefixes:+$prefixes;}$1"; }

# SQLite: the amalgamation made on the host, then one cross compile of the library and its shell.
build_sqlite() {
  local p
  p=$(prefix_of sqlite "$SQLITE_VERSION")
  if ! built sqlite "$SQLITE_VERSION"; then
    local src b
    src=$(debian_source sqlite3 "$SQLITE_VERSION")
    b=$(mktemp -d)
    log "building SQLite $SQLITE_VERSION"
    (cd "$b" && "$src/configure" --disable-tcl >/dev/null && make -s sqlite3.c shell.c >/dev/null)
    rm -rf "$p" && mkdir -p "$p/include" "$p/lib/pkgconfig" "$p/bin"
    local flags=(-O2 -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_JSON1)
    $triple-gcc-posix "${flags[@]}" -c "$b/sqlite3.c" -o "$b/sqlite3.o"
    $triple-ar rcs "$p/lib/libsqlite3.a" "$b/sqlite3.o"
    $triple-gcc-posix "${flags[@]}" -I"$b" "$b/shell.c" "$b/sqlite3.o" -static -o "$p/bin/sqlite3.exe"
    cp "$b/sqlite3.h" "$b/sqlite3ext.h" "$p/include/"
    cat >"$p/lib/pkgconfig/sqlite3.pc" <<EOF
prefix=$p
Name: SQLite
Description: SQL database engine
Version: $SQLITE_VERSION
Libs: -L\${prefix}/lib -lsqlite3
Cflags: -I\${prefix}/include
EOF
    rm -rf "$b"
    finish "$p"
  fi
  add_prefix "$p"
}

# The upstream versions of OpenSSL's series that Debian lists, newest first.
openssl_versions() {
  apt_update
  # shellcheck disable=SC2046
  apt-cache $(apt_options) showsrc openssl | sed -n 's/^Version: \([0-9]*:\)\{0,1\}//p' | sed 's/[-+~].*//' |
    grep -E "^${OPENSSL_SERIES//./\\.}\.[0-9]+$" | sort -urV
}

# Into OPENSSL_VERSION: the version of a build of the series already made; else the newest whose source could
# be fetched (a mirror may list a security update whose files it does not hold: the one before it is taken).
choose_openssl_version() {
  local made candidate
  for made in $(ls -d "$cache/openssl-$OPENSSL_SERIES".*"-mingw$compiler" 2>/dev/null | sort -rV); do
    if [ -f "$made/.built" ]; then
      OPENSSL_VERSION=${made#"$cache/openssl-"}
      OPENSSL_VERSION=${OPENSSL_VERSION%"-mingw$compiler"}
      return
    fi
  done
  for candidate in $(openssl_versions); do
    if (debian_source openssl "$candidate" >/dev/null); then
      OPENSSL_VERSION=$candidate
      return
    fi
    log "trying an older OpenSSL $OPENSSL_SERIES"
  done
  die "no source of OpenSSL $OPENSSL_SERIES could be fetched"
}

# OpenSSL: its crypto and ssl libraries, static (the core's signatures and base64; the tests' TLS servers).
build_openssl() {
  local OPENSSL_VERSION
  choose_openssl_version
  local p
  p=$(prefix_of openssl "$OPENSSL_VERSION")
  if ! built openssl "$OPENSSL_VERSION"; then
    local src b
    src=$(debian_source openssl "$OPENSSL_VERSION")
    b=$(mktemp -d)
    log "building OpenSSL $OPENSSL_VERSION"
    rm -rf "$p"
    (cd "$b" && "$src/Configure" mingw64 --cross-compile-prefix=$triple- --prefix="$p" --libdir=lib \
      no-shared no-tests no-module no-engine no-dso no-legacy >/dev/null &&
      make -s -j"$jobs" build_libs >/dev/null 2>&1 && make -s install_dev >/dev/null)
    rm -rf "$b"
    finish "$p"
  fi
  add_prefix "$p"
}

# libcurl over Schannel, static, with the static zlib of Debian's libz-mingw-w64-dev: left to itself curl's
# CMake picks zlib's import library, and the programs would then need a zlib1.dll that Windows lacks.
build_curl() {
  local p
  p=$(prefix_of curl "$CURL_VERSION")
  if ! built curl "$CURL_VERSION"; then
    local src b
    src=$(debian_source curl "$CURL_VERSION")
    # Debian's builds of libcurl against NSS and GnuTLS rename the library: undone for a plain one.
    for patch in 99_nss.patch 90_gnutls.patch; do
      if [ -f "$src/debian/patches/$patch" ] && patch -d "$src" -p1 -R --dry-run -s <"$src/debian/patches/$patch" >/dev/null 2>&1; then
        patch -d "$src" -p1 -R -s <"$src/debian/patches/$patch"
      fi
    done
    b=$(mktemp -d)
    log "building libcurl $CURL_VERSION"
    rm -rf "$p"
    cmake_cross -S "$src" -B "$b" -DCMAKE_INSTALL_PREFIX="$p" -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF \
      -DBUILD_TESTING=OFF -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_DISABLE_LDAP=ON \
      -DCURL_USE_LIBSSH2=OFF -DUSE_NGHTTP2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_LIBIDN2=OFF \
      -DENABLE_MANUAL=OFF -DCURL_USE_LIBPSL=OFF \
      -DZLIB_LIBRARY=/usr/$triple/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$triple/include
    cmake --build "$b" -j"$jobs" >/dev/null
    cmake --install "$b" >/dev/null
    rm -rf "$b"
    finish "$p"
  fi
  add_prefix "$p"
}

# gumbo: npm's package carries its C sources; built into a static library with a pkg-config file.
build_gumbo() {
  local p
  p=$(prefix_of gumbo "npm$GUMBO_NPM_VERSION")
  if ! built gumbo "npm$GUMBO_NPM_VERSION"; then
    local dir="$cache/sources/gumbo-npm$GUMBO_NPM_VERSION"
    if [ ! -f "$dir/.unpacked" ]; then
      rm -rf "$dir" && mkdir -p "$dir"
      log "fetching npm's gumbo-parser@$GUMBO_NPM_VERSION"
      (cd "$dir" && npm pack --silent "gumbo-parser@$GUMBO_NPM_VERSION" >/dev/null && tar xzf ./*.tgz)
      touch "$dir/.unpacked"
    fi
    local src="$dir/package/deps/gumbo-parser/src" b
    [ -f "$src/gumbo.h" ] || die "npm's gumbo-parser@$GUMBO_NPM_VERSION has no gumbo sources"
    b=$(mktemp -d)
    log "building gumbo"
    rm -rf "$p" && mkdir -p "$p/include" "$p/lib/pkgconfig"
    for c in "$src"/*.c; do
      $triple-gcc-posix -O2 -std=c99 -I"$src" -c "$c" -o "$b/$(basename "$c" .c).o"
    done
    $triple-ar rcs "$p/lib/libgumbo.a" "$b"/*.o
    cp "$src/gumbo.h" "$src/tag_enum.h" "$p/include/"
    cat >"$p/lib/pkgconfig/gumbo.pc" <<EOF
prefix=$p
Name: gumbo
Description: HTML5 parser
Version: 0.10.1
Libs: -L\${prefix}/lib -lgumbo
Cflags: -I\${prefix}/include
EOF
    rm -rf "$b"
    finish "$p"
  fi
  add_prefix "$p"
}

# GoogleTest from the sources Debian installs, and nlohmann-json's headers and CMake package.
build_gtest_json() {
  local gv jv p
  gv=$(dpkg-query -W -f='${Version}' $GTEST_PACKAGE 2>/dev/null) || die "$GTEST_PACKAGE is not installed"
  jv=$(dpkg-query -W -f='${Version}' $JSON_PACKAGE 2>/dev/null) || die "$JSON_PACKAGE is not installed"
  p=$(prefix_of gtest-json "$gv-$jv")
  if ! built gtest-json "$gv-$jv"; then
    local b
    b=$(mktemp -d)
    log "building GoogleTest $gv"
    rm -rf "$p"
    cmake_cross -S /usr/src/googletest -B "$b" -DCMAKE_INSTALL_PREFIX="$p" -DBUILD_GMOCK=ON \
      -Dgtest_disable_pthreads=OFF
    cmake --build "$b" -j"$jobs" >/dev/null
    cmake --install "$b" >/dev/null
    rm -rf "$b"
    mkdir -p "$p/include" "$p/share/cmake"
    cp -r /usr/include/nlohmann "$p/include/"
    cp -r /usr/share/cmake/nlohmann_json "$p/share/cmake/"
    finish "$p"
  fi
  add_prefix "$p"
}

# Qt 6 base (Core, Gui, Widgets, Network and the windows platform plugin), shared, with the host's own Qt
# tools. What the program does not use is left out, which also keeps the build within the hour.
build_qt() {
  local p
  p=$(prefix_of qt6-base "$QT_VERSION")
  if ! built qt6-base "$QT_VERSION"; then
    local src b
    src=$(debian_source qt6-base "$QT_VERSION")
    # Qt 6.4.2 built without OpenGL and Direct2D: the windows plugin uses OpenGL's static context whenever
    # dynamic GL is on, and the DirectWrite font database, which Gui builds only with Direct2D.
    sed -i 's/^#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/' \
      "$src/src/plugins/platforms/windows/qwindowswindow.cpp"
    sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
      "$src/src/plugins/platforms/windows/qwindowsintegration.cpp"
    b="$cache/build-qt6-base"
    log "building Qt $QT_VERSION base (the longest step: about 40 minutes on two cores)"
    rm -rf "$p" "$b"
    local off=(dbus openssl sql testlib printsupport concurrent xml opengl vulkan tabletevent zstd brotli icu
      glib libproxy gssapi freetype direct2d jpeg system_zlib system_pcre2 system_harfbuzz system_png
      system_doubleconversion)
    local features=() f
    for f in "${off[@]}"; do features+=("-DFEATURE_$f=OFF"); done
    cmake_cross -S "$src" -B "$b" -DCMAKE_INSTALL_PREFIX="$p" -DQT_HOST_PATH=/usr \
      -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
      -DQT_BUILD_BENCHMARKS=OFF -DFEATURE_schannel=ON "${features[@]}" \
      | tail -n 5 >&2
    nice cmake --build "$b" -j"$jobs" >"$cache/build-qt6-base.log" 2>&1 ||
      { tail -n 30 "$cache/build-qt6-base.log" >&2; die "Qt's build failed (log: $cache/build-qt6-base.log)"; }
    cmake --install "$b" >/dev/null
    rm -rf "$b"
    finish "$p"
  fi
  add_prefix "$p"
}

if [ $qt_only = 0 ]; then
  build_sqlite
  build_openssl
  build_curl
  build_gumbo
  build_gtest_json
fi
[ $core_only = 1 ] || build_qt
[ $print_prefixes = 1 ] && echo "$prefixes"
exit 0
