#!/usr/bin/env bash
# The Windows tools end to end under Wine, against a local GBK board served from this machine: qw-propose.exe
# proposes a scheme for it, qw-initdb.exe lays a starter database in a folder with a Chinese name,
# qw-schemes.exe imports the scheme, and qw-watch.exe --once stores the board's articles. Where the Linux
# build is there as well, the same run with its tools must give the same proposal, the same stored articles
# and the same status lines, byte for byte (times aside).
#
#   tests/windows/watch_once.sh BUILD-WINDOWS [BUILD-LINUX]     (BUILD-LINUX defaults to build/)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
windows=$root/$1
linux=$root/${2:-build}
work=$(mktemp -d)
cleanup() {
  [ -n "${board_server:-}" ] && kill "$board_server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "watch_once: $*" >&2
  exit 1
}

# The board: twenty articles, newest first, in GBK.
. tests/windows/local_board.sh
serve_board "$work"

# One run of the tools: RUN PROGRAM ARGS... runs a tool of that build; paths are given through PATHOF.
run_with() {
  local side=$1 out=$2
  local dir="$out/监控目录"
  mkdir -p "$dir"
  if [ "$side" = windows ]; then
    tool() { local name=$1; shift; "$root/scripts/wine-run.sh" "$(find "$windows" -name "$name.exe" -not -path '*/wine/*' | head -n 1)" "$@"; }
    pathof() { winepath -w "$1" 2>/dev/null; }
  else
    tool() { local name=$1; shift; "$(find "$linux" -name "$name" -type f -perm -u+x -not -path '*/CMakeFiles/*' | head -n 1)" "$@"; }
    pathof() { echo "$1"; }
  fi
  tool qw-propose "$board" >"$out/proposal.json"
  tool qw-propose --scheme-file 测试论坛 --category 论坛 "$board" >"$out/scheme.qws"
  tool qw-initdb "$(pathof "$root/src/storage/schema.sql")" "$(pathof "$dir/mavo.sdb")" >/dev/null
  tool qw-schemes import "$(pathof "$dir/mavo.sdb")" "$(pathof "$out/scheme.qws")" >"$out/import.txt"
  local status=0
  tool qw-watch --dir "$(pathof "$dir")" --once --schemes all >"$out/watch.txt" 2>"$out/watch-err.txt" || status=$?
  [ $status = 0 ] || fail "$side qw-watch --once ended with $status: $(cat "$out/watch-err.txt")"
  python3 - "$dir/mavo.sdb" >"$out/articles.txt" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.text_factory = bytes
for row in db.execute("select planname, planid, title, url, other, issoucang from info order by id"):
    print(repr(row))
PY
  # Times differ from run to run; everything else must not.
  sed -E 's/[0-9]{4}-[0-9]{1,2}-[0-9]{1,2} [0-9]{1,2}:[0-9]{1,2}[: ][0-9]{1,2}/TIME/g; s/[0-9]+ ?ms/N ms/g' \
    "$out/watch.txt" >"$out/status.txt"
}

mkdir -p "$work/windows"
run_with windows "$work/windows"
stored=$(wc -l <"$work/windows/articles.txt")
[ "$stored" = 20 ] || fail "qw-watch.exe stored $stored articles, not the board's 20"
grep -q '本轮执行完毕' "$work/windows/watch.txt" || fail "qw-watch.exe wrote no round's end: $(cat "$work/windows/watch.txt")"
echo "watch_once: qw-watch.exe --once stored the board's 20 articles"

if [ -x "$linux/bin/qw-watch" ]; then
  mkdir -p "$work/linux"
  run_with linux "$work/linux"
  for file in proposal.json scheme.qws import.txt articles.txt status.txt; do
    cmp -s "$work/linux/$file" "$work/windows/$file" ||
      { diff "$work/linux/$file" "$work/windows/$file" | head -n 20 >&2; fail "$file differs between Linux and Windows"; }
  done
  echo "watch_once: the proposal, the scheme file, the stored articles and the status lines are the Linux build's, byte for byte"
fi
echo "watch_once: 1 passed, 0 failed"
