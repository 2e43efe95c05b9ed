#!/usr/bin/env bash
# The web page starts the game in headless Chromium: served from loopback, it gets a WebGL 2
# context, draws its first frame and logs no error or uncaught exception. Skipped (exit 77, one
# line) when Chromium or the web build (scripts/web build) is missing, so CI needs neither.
set -euo pipefail
page="$1/page"
if ! command -v chromium >/dev/null; then
  echo "web page test skipped: chromium is not installed"
  exit 77
fi
if [ ! -f "$page/index.html" ]; then
  echo "web page test skipped: no web build in $page (scripts/web build)"
  exit 77
fi
work=$(mktemp -d)
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$page" >"$work/server.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do
  python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/index.html')" 2>/dev/null && break
  sleep 0.1
done
timeout 60 chromium --headless=new --no-sandbox --use-angle=swiftshader --enable-unsafe-swiftshader \
  --enable-logging=stderr --v=0 --user-data-dir="$work/profile" --window-size=450,800 \
  --screenshot="$work/page.png" "http://127.0.0.1:$port/index.html" >"$work/chromium.log" 2>&1 || true
grep 'INFO:CONSOLE' "$work/chromium.log" | sed 's/.*INFO:CONSOLE[^"]*//' >"$work/console.log" || true
cat "$work/console.log"
fail=0
grep -q 'window: OpenGL ES 3.0 (WebGL 2' "$work/console.log" || { echo "FAIL: no WebGL 2 context"; fail=1; }
grep -q 'web: first frame' "$work/console.log" || { echo "FAIL: no first frame"; fail=1; }
if grep -E '\[error\]|Uncaught|Aborted|stopped by an error|GL_INVALID' "$work/console.log"; then
  echo "FAIL: the page logged an error"
  fail=1
fi
[ -s "$work/page.png" ] || { echo "FAIL: no screenshot"; fail=1; }
exit $fail
