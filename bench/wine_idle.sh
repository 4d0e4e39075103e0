#!/usr/bin/env bash
# qw-watch.exe under Wine beside the Linux build's qw-watch, in one run: the memory each holds between rounds,
# after a first round over a local board in which nothing was new yet (twenty articles stored), and the time
# of that round. Memory is the process's proportional and resident set as Linux counts them for both (a
# process under Wine is a Linux process), beside the same figures for a program that only sleeps, built each
# way: what Wine itself takes in every process, which is not the program's.
#
#   bench/wine_idle.sh QW-WATCH.EXE BUILD-LINUX [SECONDS]     (60 seconds idle)
#
# QW-WATCH.EXE as shipped is stripped (scripts/windows-package.sh). QW_SMAPS_OUT=PREFIX keeps each side's
# /proc/PID/smaps as PREFIX.linux and PREFIX.windows, to see what holds the memory.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
exe=$(realpath "$1")
linux=$(realpath "$2")
seconds=${3:-60}
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}" ${board_server:-}; do kill "$pid" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winedbg.exe="
wineboot -i </dev/null >/dev/null 2>&1

. tests/windows/local_board.sh
serve_board "$work"

# Programs that only sleep, built each way.
printf '#include <unistd.h>\nint main(void) { sleep(3600); return 0; }\n' >"$work/sleeper.c"
gcc -O2 -o "$work/sleeper" "$work/sleeper.c"
x86_64-w64-mingw32-gcc-posix -O2 -static -o "$work/sleeper.exe" "$work/sleeper.c"

# Proportional and resident set, and the anonymous memory (heaps, stacks), in MiB.
figures() {
  awk '/^Pss:/ {p=$2} /^Rss:/ {r=$2} /^Anonymous:/ {a=$2}
       END {printf "PSS %6.2f MiB  RSS %6.2f MiB  anonymous %6.2f MiB", p/1024, r/1024, a/1024}' \
    "/proc/$1/smaps_rollup"
}
# The resident set of a process by what is mapped: the program's own image, Wine's libraries, other
# libraries, and anonymous memory.
by_mapping() {
  awk '/^[0-9a-f]+-[0-9a-f]+ / {name = (NF >= 6) ? $6 : "[anonymous]"
         if (name ~ /\/wine\//) name = "Wine'"'"'s own files"; else if (name ~ /\.so/) name = "other libraries"}
       /^Rss:/ {rss[name] += $2}
       END {for (n in rss) if (rss[n] >= 256) printf "    %7.2f MiB  %s\n", rss[n]/1024, n}' \
    "/proc/$1/smaps" | sort -rn
}
pid_of() { pgrep -n -f "$1"; }

run_side() {
  local side=$1 dir="$work/$1"
  mkdir -p "$dir"
  "$linux/tools/qw-initdb" "$root/src/storage/schema.sql" "$dir/mavo.sdb" >/dev/null
  "$linux/bin/qw-propose" --scheme-file 论坛 --category 论坛 "$board" >"$work/scheme.qws"
  "$linux/tools/qw-schemes" import "$dir/mavo.sdb" "$work/scheme.qws" >/dev/null
  local started
  : >"$work/$side.out"
  started=$(date +%s%N)
  if [ "$side" = linux ]; then
    "$linux/bin/qw-watch" --dir "$dir" --interval 3600 --schemes all >"$work/$side.out" 2>&1 &
    pids+=($!)
  else
    wine "$exe" --dir "$(winepath -w "$dir")" --interval 3600 --schemes all \
      >"$work/$side.out" 2>&1 &
    pids+=($!)
  fi
  for _ in $(seq 600); do grep -q '本轮执行完毕' "$work/$side.out" && break; sleep 0.1; done
  local round=$((($(date +%s%N) - started) / 1000000))
  grep -q '本轮执行完毕' "$work/$side.out" || { echo "wine_idle: $side: no round ended" >&2; cat "$work/$side.out" >&2; exit 1; }
  sleep "$seconds"
  local pid
  if [ "$side" = linux ]; then pid=$(pid_of "$linux/bin/qw-watch --dir"); else pid=$(pid_of "$(basename "$exe")"); fi
  echo "$side qw-watch: first round (start included) $round ms; idle after $seconds s: $(figures "$pid")"
  by_mapping "$pid"
  echo "    threads: $(ls "/proc/$pid/task" | wc -l)"
  [ -z "${QW_SMAPS_OUT:-}" ] || cp "/proc/$pid/smaps" "$QW_SMAPS_OUT.$side"
}

"$work/sleeper" &
pids+=($!)
wine "$work/sleeper.exe" &
pids+=($!)
sleep 3
echo "a program that only sleeps, Linux:     $(figures "$(pid_of "$work/sleeper$")")"
echo "a program that only sleeps, Wine:      $(figures "$(pid_of 'sleeper.exe')")"
by_mapping "$(pid_of 'sleeper.exe')"
run_side linux
run_side windows
