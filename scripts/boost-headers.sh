#!/usr/bin/env bash
# Prints the folder that holds Boost 1.81's headers, which the builds use header-only (Boost.Regex needs no
# library of its own since 1.77, and so no ICU). They come from Debian 12's libboost1.81-dev, fetched once with
# `apt-get download` and unpacked with `dpkg-deb -x` into a cache folder keyed by the version; the package is
# never installed, as installing it would remove the system's own Boost development package.
#
#   scripts/boost-headers.sh     ->  ~/.cache/quillwatch/boost-1.81/include
#
# QW_CACHE_DIR names another cache folder (default: ${XDG_CACHE_HOME:-~/.cache}/quillwatch). Only the folder
# goes to standard output; apt's lines go to standard error, and only when something fails.
set -euo pipefail

version=1.81
package="libboost${version}-dev"
cache="${QW_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/quillwatch}"
dest="$cache/boost-$version"
include="$dest/include"

if [ -f "$include/boost/regex.hpp" ]; then
  echo "$include"
  exit 0
fi

mkdir -p "$cache"
work="$(mktemp -d "$cache/.boost-$version.XXXXXX")"
trap 'rm -rf "$work"' EXIT

apt_options=()
# As root, apt downloads as the user _apt, who may not write into the cache folder (under /root).
[ "$(id -u)" -eq 0 ] && apt_options=(-o APT::Sandbox::User=root)

download() { (cd "$work" && apt-get "${apt_options[@]}" download "$package") >"$work/apt.log" 2>&1; }

if ! download; then
  # A fresh machine (or a container image) may have no package lists yet.
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  echo "boost-headers: fetching the package lists to find $package" >&2
  "${sudo_cmd[@]}" apt-get update -qq >&2
  if ! download; then
    cat "$work/apt.log" >&2
    echo "boost-headers: could not download $package" >&2
    exit 1
  fi
fi

debs=("$work/${package}"_*.deb)
dpkg-deb -x "${debs[0]}" "$work/unpacked"
mkdir "$work/boost"
mv "$work/unpacked/usr/include" "$work/boost/include"
if [ ! -f "$work/boost/include/boost/regex.hpp" ]; then
  echo "boost-headers: $package holds no boost/regex.hpp" >&2
  exit 1
fi
# Whole or not at all: a build beside this one sees either no folder or a complete one.
if ! mv -T "$work/boost" "$dest" 2>/dev/null && [ ! -f "$include/boost/regex.hpp" ]; then
  echo "boost-headers: could not move the headers into $dest" >&2
  exit 1
fi
echo "$include"
