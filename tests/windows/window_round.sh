#!/usr/bin/env bash
# The Windows program's window end to end under Wine, on a virtual X display: unpacked from the zip into a
# folder of its own, with a scheme for a local GBK board imported by qw-schemes.exe and ticked, quillwatch.exe
# starts, shows its main window with its title and the scheme under its category in the tree, and 监控勾选,
# clicked, runs a round that stores the board's twenty articles. Screenshots of the window before and after
# the round go to OUT.
#
#   tests/windows/window_round.sh ZIP OUT
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
zip=$(realpath "$1")
out=$(realpath "$2")
work=$(mktemp -d)
xvfb=""
fail() {
  echo "window_round: $*" >&2
  [ -n "$xvfb" ] && import -display ":$display" -window root "$out/window-failed.png" 2>/dev/null &&
    echo "window_round: the screen as it was: $out/window-failed.png" >&2
  exit 1
}
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -n "${board_server:-}" ] && kill "$board_server" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
for tool in Xvfb xdotool import wine; do
  command -v $tool >/dev/null || fail "$tool is missing (scripts/install-deps.sh --windows)"
done

# A Wine prefix of the run's own; the program's folder as the zip unpacks it.
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winedbg.exe="
mkdir -p "$out"
(cd "$work" && unzip -q "$zip")
program=$(find "$work" -maxdepth 2 -name quillwatch.exe -printf '%h\n' | head -n 1)
[ -n "$program" ] || fail "no quillwatch.exe in $zip"

# The board: twenty articles, newest first, in GBK.
. tests/windows/local_board.sh
serve_board "$work"

# A display of the run's own, and the prefix started on it, apart from the window.
display=$((90 + RANDOM % 400))
while [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=":$display"
wineboot -i </dev/null >/dev/null 2>&1

# The scheme, proposed and imported by the package's own tools, then ticked.
wine "$program/qw-propose.exe" --scheme-file 测试论坛 --category 论坛 "$board" >"$work/scheme.qws" ||
  fail "qw-propose.exe proposed nothing"
wine "$program/qw-schemes.exe" import "$(winepath -w "$program/mavo.sdb")" "$(winepath -w "$work/scheme.qws")" \
  >/dev/null || fail "qw-schemes.exe did not import the scheme"
query() {
  python3 - "$program/mavo.sdb" "$1" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1], timeout=10)
db.text_factory = lambda b: b.decode("gbk")
for row in db.execute(sys.argv[2]):
    print("|".join(str(v) for v in row))
db.commit()
PY
}
query "update rule set isdo='1'"

(cd "$program" && exec wine quillwatch.exe >"$work/window.log" 2>&1) &
disown $!  # ended with the prefix's server at the end, without a word
title="Quillwatch v2.0 （老司机必备神器）"
window=""
for _ in $(seq 120); do
  window=$(xdotool search --onlyvisible --name "^Quillwatch v2.0" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.5
done
[ -n "$window" ] || fail "no main window within a minute: $(cat "$work/window.log")"
[ "$(xdotool getwindowname "$window")" = "$title" ] ||
  fail "the main window is called $(xdotool getwindowname "$window"), not $title"
sleep 3  # its first paint
eval "$(xdotool getwindowgeometry --shell "$window")"
import -window root "$out/window-start.png"
# The tree's second row holds the scheme under its category: something is drawn there, and nothing below it.
# How light the strip of the screen at (left, top) of the window is: 1 when nothing is drawn on white.
row_ink() {
  import -window root -crop "200x16+$((X + ${2:-40}))+$((Y + $1))" +repage -format '%[fx:mean]' info:-
}
python3 -c "import sys; sys.exit(0 if float('$(row_ink 44)') < 0.99 else 1)" ||
  fail "the tree shows no scheme under its category (see $out/window-start.png)"
python3 -c "import sys; sys.exit(0 if float('$(row_ink 200)') > 0.999 else 1)" ||
  fail "the tree shows more rows than its category and scheme (see $out/window-start.png)"
echo "window_round: the main window shows its title and the scheme under its category"

# 监控勾选, in the panel at the window's bottom left.
xdotool mousemove --window "$window" 111 $((HEIGHT - 47)) click 1
stored=0
for _ in $(seq 120); do
  stored=$(query "select count(*) from info") && [ "$stored" = 20 ] && break
  sleep 0.5
done
[ "$stored" = 20 ] || fail "the window's round stored $stored articles, not the board's 20"
# The round's end shows its articles in place of the start page: text where the start page has none.
listed=0
for _ in $(seq 60); do
  python3 -c "import sys; sys.exit(0 if float('$(row_ink 136 300)') < 0.99 else 1)" && listed=1 && break
  sleep 0.5
done
import -window root "$out/window-round.png"
[ $listed = 1 ] || fail "the window lists no articles after its round (see $out/window-round.png)"
[ "$(query "select distinct planname from info")" = 测试论坛 ] ||
  fail "the articles are not stored under the scheme's name"
echo "window_round: 监控勾选 ran a round that stored and listed the board's 20 articles (screenshots: $out/window-*.png)"
echo "window_round: 1 passed, 0 failed"
