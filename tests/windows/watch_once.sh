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
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "watch_once: $*" >&2
  exit 1
}

# The board: twenty articles, newest first, in GBK.
mkdir -p "$work/site"
python3 - "$work/site/board.html" <<'PY'
import sys
rows = "".join(
    f'<tr><td><a href="thread-{i}.html" class="t">第{i}号帖子：本周优惠汇总 &amp; “特价”</a></td>'
    f"<td>2026-12-{i % 28 + 1:02d}</td></tr>\r\n"
    for i in range(120, 100, -1))
page = ('<html><head><meta charset="gbk"><title>测试论坛</title></head><body>\r\n<div id="nav">首页</div>\r\n'
        f'<table id="list">\r\n{rows}</table>\r\n<div id="foot">版权所有</div></body></html>\r\n')
open(sys.argv[1], "wb").write(page.encode("gbk"))
PY
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory "$work/site" "$port" >/dev/null 2>&1 &
server=$!
for _ in $(seq 100); do
  python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/board.html')" 2>/dev/null && break
  sleep 0.1
done
board="http://127.0.0.1:$port/board.html"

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
