#!/usr/bin/env python3
"""Figures of the web page in headless Chromium (software WebGL 2), for bench/README.md.

    bench/web_page.py [PAGE_DIR] [--runs N]

- the download: each file of the page, as served and gzipped;
- start-up: the page's own "first frame N ms after the page opened" and the wall time from the
  navigation to that line, on a fresh profile each time (median, min and max of N runs);
- frame time on the page's thread (game and WebGL calls) for road 1 and road 49 autoplayed,
  run and war, as the page reports them ("web: run frames ...", "web: war frames ...").
"""
import gzip
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import page_test  # noqa: E402


def sizes(page):
    total = packed = 0
    for name in ("index.html", "index.js", "index.wasm", "index.data", "sw.js"):
        data = open(os.path.join(page, name), "rb").read()
        z = len(gzip.compress(data, 9))
        total += len(data)
        packed += z
        print("  %-11s %6.2f MB, gzipped %5.2f MB" % (name, len(data) / 1e6, z / 1e6))
    print("  together    %6.2f MB, gzipped %5.2f MB" % (total / 1e6, packed / 1e6))


def start_up(page, runs):
    page_ms, wall_ms = [], []
    server = page_test.PageServer(page)
    try:
        for _ in range(runs):
            work = tempfile.mkdtemp(prefix="td-web-bench-")
            browser = page_test.Browser(os.path.join(work, "profile"))
            try:
                began = time.time()
                since = browser.open(server.url())
                page_ms.append(page_test.first_frame_ms(browser, since))
                wall_ms.append((time.time() - began) * 1000)
            finally:
                browser.close()
    finally:
        server.stop()
    for what, values in (("page's own count", page_ms), ("navigation to first frame, wall", wall_ms)):
        print("  %-32s median %5.0f ms (%0.f-%0.f) over %d runs" %
              (what, statistics.median(values), min(values), max(values), len(values)))


def frames(page, road, seconds):
    server = page_test.PageServer(page)
    work = tempfile.mkdtemp(prefix="td-web-bench-")
    browser = page_test.Browser(os.path.join(work, "profile"))
    try:
        since = browser.open(server.url("?autoplay&road=%d&seconds=%d" % (road, seconds)))
        run = browser.wait_console("web: run frames", 240, since)
        war = browser.wait_console("web: war frames", 240, since)
        state = browser.state()
        print("  road %d (%s, boss %s): %s" % (road, state["gameType"], state["war"]["boss"], run.split("web: ")[1]))
        print("  road %d: %s" % (road, war.split("web: ")[1]))
    finally:
        browser.close()
        server.stop()


def main():
    args = sys.argv[1:]
    runs = 5
    if "--runs" in args:
        i = args.index("--runs")
        runs = int(args[i + 1])
        del args[i:i + 2]
    page = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "web", "page")
    print("load average:", os.getloadavg())
    print("download:")
    sizes(page)
    print("start-up (fresh profile, loopback server):")
    start_up(page, runs)
    print("frames on the page's thread:")
    frames(page, 1, 40)
    frames(page, 49, 80)
    return 0


if __name__ == "__main__":
    sys.exit(main())
