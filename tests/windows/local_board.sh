# Sourced by the Windows checks: serve_board WORK writes a GBK board of twenty articles, newest first, into
# WORK/site and serves it on loopback; board is its address and board_server the server's process.
serve_board() {
  mkdir -p "$1/site"
  python3 - "$1/site/board.html" <<'PY'
import sys
rows = "".join(
    f'<tr><td><a href="thread-{i}.html" class="t">第{i}号帖子：本周优惠汇总 &amp; “特价”</a></td>'
    f"<td>2026-12-{i % 28 + 1:02d}</td></tr>\r\n"
    for i in range(120, 100, -1))
page = ('<html><head><meta charset="gbk"><title>测试论坛</title></head><body>\r\n<div id="nav">首页</div>\r\n'
        f'<table id="list">\r\n{rows}</table>\r\n<div id="foot">版权所有</div></body></html>\r\n')
open(sys.argv[1], "wb").write(page.encode("gbk"))
PY
  local port
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  python3 -m http.server --bind 127.0.0.1 --directory "$1/site" "$port" >/dev/null 2>&1 &
  board_server=$!
  board="http://127.0.0.1:$port/board.html"
  for _ in $(seq 100); do
    python3 -c "import urllib.request; urllib.request.urlopen('$board')" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "serve_board: the board did not answer at $board" >&2
  return 1
}
