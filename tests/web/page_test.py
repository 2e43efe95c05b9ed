#!/usr/bin/env python3
"""The web page in a real headless Chromium, driven over the DevTools protocol.

    page_test.py MODE PAGE_DIR TALLYDASH

MODE is one of
  plays     autoplays road 1 and compares the result with `tallydash sim --autoplay`, takes a
            mid-run screenshot (a real picture: many colours), reloads and finds the progress
            kept, kills the browser and finds it kept, then stops the server and plays offline;
  touch     a phone's screen (3 device pixels to the CSS pixel): touches answer the privacy
            notice, press the start control and steer; the sound starts with the first touch;
            another tab in front pauses the game (and saves), coming back goes on;
  mouse     a desktop browser: the canvas is a 9:16 column; clicks answer the notice and
            start the run, a mouse drag steers;
  refused   the browser refuses its storage, or it is full: the page plays, says once that
            progress will not be kept, and logs no error;
  nowebgl2  a browser without WebGL 2: the page says so in words.

Exits 77 (skipped, one line) without Chromium or a web build (scripts/web build), so CI needs
neither. Only the standard library: a small WebSocket client speaks the protocol.
"""
import base64
import functools
import http.server
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
import zlib

SKIP = 77
ROAD_SECONDS = 45  # road 1, its war and the result screen, as `sim --autoplay --seconds 45`
ERROR_MARKS = ("[error]", "Uncaught", "Aborted", "stopped by an error", "GL_INVALID")


class Failure(Exception):
    pass


def check(ok, what):
    if not ok:
        raise Failure(what)


# --- the page's server ---------------------------------------------------------------------

class PageServer:
    """The page folder on a loopback port, in a thread, so a test can take the network away."""

    def __init__(self, folder):
        handler = functools.partial(QuietHandler, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, query=""):
        return "http://127.0.0.1:%d/index.html%s" % (self.port, query)

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".js": "text/javascript"}

    def log_message(self, *args):
        pass


# --- a WebSocket client, enough for the DevTools protocol ----------------------------------

class WebSocket:
    def __init__(self, url):
        assert url.startswith("ws://")
        hostport, _, path = url[5:].partition("/")
        host, _, port = hostport.partition(":")
        self.sock = socket.create_connection((host, int(port)), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        request = ("GET /%s HTTP/1.1\r\nHost: %s\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                   "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n" % (path, hostport, key))
        self.sock.sendall(request.encode())
        reply = b""
        while b"\r\n\r\n" not in reply:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise Failure("the browser closed the DevTools connection during the handshake")
            reply += chunk
        head, _, self.pending = reply.partition(b"\r\n\r\n")
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise Failure("the browser refused the DevTools connection: %r" % head[:80])

    def send(self, text):
        data = text.encode()
        header = bytearray([0x81])
        if len(data) < 126:
            header.append(0x80 | len(data))
        elif len(data) < 65536:
            header.append(0x80 | 126)
            header += struct.pack(">H", len(data))
        else:
            header.append(0x80 | 127)
            header += struct.pack(">Q", len(data))
        mask = os.urandom(4)
        header += mask
        self.sock.sendall(bytes(header) + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def _read(self, n):
        while len(self.pending) < n:
            chunk = self.sock.recv(1 << 20)
            if not chunk:
                raise Failure("the browser closed the DevTools connection")
            self.pending += chunk
        out, self.pending = self.pending[:n], self.pending[n:]
        return out

    def receive(self, timeout):
        """One text message, or None when nothing came within timeout seconds."""
        self.sock.settimeout(timeout)
        message = b""
        try:
            while True:
                b0, b1 = self._read(2)
                length = b1 & 0x7F
                if length == 126:
                    length = struct.unpack(">H", self._read(2))[0]
                elif length == 127:
                    length = struct.unpack(">Q", self._read(8))[0]
                payload = self._read(length)
                opcode = b0 & 0x0F
                if opcode == 8:
                    raise Failure("the browser closed the DevTools connection")
                if opcode == 9:  # ping
                    continue
                if opcode in (0, 1, 2):
                    message += payload
                    if b0 & 0x80:
                        return message.decode("utf-8", "replace")
        except socket.timeout:
            if message:
                raise Failure("a DevTools message was cut off")
            return None


# --- the browser ---------------------------------------------------------------------------

class Browser:
    def __init__(self, profile, extra_flags=()):
        self.profile = profile
        os.makedirs(profile, exist_ok=True)
        port_file = os.path.join(profile, "DevToolsActivePort")
        if os.path.exists(port_file):
            os.remove(port_file)
        flags = ["--headless=new", "--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                 "--remote-debugging-port=0", "--user-data-dir=" + profile, "--window-size=450,800",
                 "--no-first-run", "--no-default-browser-check", "--autoplay-policy=user-gesture-required",
                 *extra_flags, "about:blank"]
        self.log = open(os.path.join(profile, "..", os.path.basename(profile) + ".chromium.log"), "ab")
        self.proc = subprocess.Popen(["chromium", *flags], stdout=self.log, stderr=self.log,
                                     start_new_session=True)
        deadline = time.time() + 30
        while not os.path.exists(port_file) or len(open(port_file).read().split()) < 2:
            check(self.proc.poll() is None, "chromium stopped at start-up (see %s)" % self.log.name)
            check(time.time() < deadline, "chromium did not open its DevTools port")
            time.sleep(0.05)
        port = int(open(port_file).read().split()[0])
        targets = json.load(urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port))
        page = next(t for t in targets if t.get("type") == "page")
        self.target_id = page["id"]
        self.ws = WebSocket(page["webSocketDebuggerUrl"])
        self.next_id = 0
        self.console = []  # every console line and uncaught exception of the page, in order
        self.call("Runtime.enable")
        self.call("Page.enable")
        self.call("Log.enable")

    def _event(self, message):
        method = message.get("method")
        params = message.get("params", {})
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", []))
            level = params.get("type", "log")
            self.console.append(("[error] " if level == "error" else "") + text)
        elif method == "Runtime.exceptionThrown":
            details = params.get("exceptionDetails", {})
            self.console.append("Uncaught " + str(details.get("exception", {}).get("description", details.get("text"))))
        elif method == "Log.entryAdded":
            entry = params.get("entry", {})
            if entry.get("level") == "error" and entry.get("source") != "network":
                self.console.append("[error] " + entry.get("text", ""))

    def call(self, method, **params):
        self.next_id += 1
        mine = self.next_id
        self.ws.send(json.dumps({"id": mine, "method": method, "params": params}))
        deadline = time.time() + 60
        while time.time() < deadline:
            raw = self.ws.receive(deadline - time.time())
            if raw is None:
                break
            message = json.loads(raw)
            if message.get("id") == mine:
                if "error" in message:
                    raise Failure("%s: %s" % (method, message["error"].get("message")))
                return message.get("result", {})
            self._event(message)
        raise Failure("the browser did not answer " + method)

    def pump(self, seconds):
        """Collects the page's events for a while."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            raw = self.ws.receive(max(0.01, deadline - time.time()))
            if raw is not None:
                self._event(json.loads(raw))

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise Failure("the page could not evaluate %s: %s" % (expression, result["exceptionDetails"].get("text")))
        return result.get("result", {}).get("value")

    def state(self):
        text = self.evaluate("typeof Module !== 'undefined' && Module.calledRun ? "
                             "Module.ccall('td_web_state', 'string', [], []) : '{}'")
        return json.loads(text or "{}")

    def wait_console(self, fragment, timeout, since=0):
        deadline = time.time() + timeout
        while True:
            for line in self.console[since:]:
                if fragment in line:
                    return line
            check(time.time() < deadline, "the page never logged %r in %d s; it logged:\n  %s" %
                  (fragment, timeout, "\n  ".join(self.console[-25:])))
            self.pump(0.1)

    def wait_for(self, what, predicate, timeout):
        deadline = time.time() + timeout
        while True:
            value = predicate()
            if value:
                return value
            check(time.time() < deadline, "timed out waiting for " + what)
            self.pump(0.2)

    def open(self, url):
        since = len(self.console)
        self.call("Page.navigate", url=url)
        return since

    def kill(self):
        os.killpg(self.proc.pid, signal.SIGKILL)
        self.proc.wait()
        self.log.close()

    def close(self):
        if self.proc.poll() is None:
            try:
                self.call("Browser.close")
                self.proc.wait(timeout=10)
            except Exception:
                pass
        if self.proc.poll() is None:
            self.kill()
        elif not self.log.closed:
            self.log.close()


# --- pictures ------------------------------------------------------------------------------

def png_colours(data):
    """Distinct colours of an 8-bit RGB or RGBA, non-interlaced PNG (what Chromium writes)."""
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "the screenshot is not a PNG")
    at, idat, width, height, channels = 8, b"", 0, 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            check(depth == 8 and colour in (2, 6) and interlace == 0, "unexpected PNG format")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    previous = bytearray(stride)
    colours = set()
    pos = 0
    for _ in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        for i in range(0, stride, channels):
            colours.add(bytes(line[i:i + 3]))
        previous = line
    return len(colours), width, height


# --- the cases -----------------------------------------------------------------------------

def no_errors(browser, what):
    bad = [line for line in browser.console if any(mark in line for mark in ERROR_MARKS)]
    check(not bad, what + ": the page logged errors:\n  " + "\n  ".join(bad))


def first_frame_ms(browser, since):
    line = browser.wait_console("web: first frame", 30, since)
    return int(line.split("web: first frame")[1].split()[0])


def storage_settled(browser):
    return browser.evaluate("Module.tdStorage && !Module.tdStorage.busy && Module.tdStorage.copies > 0")


def sim_reference(tallydash, work):
    script = os.path.join(work, "accept.txt")
    with open(script, "w") as f:
        f.write("1.5 press AcceptContinueBtn\n1.6 release\n")
    state = os.path.join(work, "sim-state.json")
    run = subprocess.run([tallydash, "sim", "--autoplay", "--seconds", str(ROAD_SECONDS), "--script", script,
                          "--profile", os.path.join(work, "sim-profile"), "--state", state],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
    check(run.returncode == 0, "tallydash sim failed:\n" + run.stdout.decode(errors="replace")[-2000:])
    return json.load(open(state))


RESULT_KEYS = ("gameType", "progress", "war", "player", "road")


def case_plays(page, tallydash, work):
    reference = sim_reference(tallydash, work)
    server = PageServer(page)
    browser = Browser(os.path.join(work, "profile"))
    figures = {}
    try:
        since = browser.open(server.url("?autoplay&seconds=%d&colour=blue" % ROAD_SECONDS))
        figures["first frame ms"] = first_frame_ms(browser, since)
        browser.wait_console("web: the page parameter 'colour' is not understood and is ignored", 5, since)
        # Mid-run: the road, the number and the gates on screen.
        browser.wait_for("10 s of game time", lambda: browser.state().get("time", 0) >= 10, 60)
        shot = base64.b64decode(browser.call("Page.captureScreenshot", format="png")["data"])
        with open(os.path.join(work, "mid-run.png"), "wb") as f:
            f.write(shot)
        colours, width, height = png_colours(shot)
        figures["mid-run colours"] = colours
        check(colours >= 500, "the mid-run screenshot (%dx%d) has only %d colours" % (width, height, colours))
        browser.wait_console("到达终点", 60, since)
        war = browser.wait_console("web: war frames", 90, since)
        figures["war"] = war.split("web: ")[1]
        held = browser.wait_console("web: state ", 60, since)
        web = json.loads(held.split("web: state ", 1)[1])
        for key in RESULT_KEYS:
            check(web.get(key) == reference.get(key), "after %d s the page's %s is %s, the sim's %s" %
                  (ROAD_SECONDS, key, json.dumps(web.get(key)), json.dumps(reference.get(key))))
        check(web["gameType"] == "GameWin" and web["progress"]["level"] == 2, "road 1 was not won: %s" % web["progress"])
        browser.wait_for("the profile copied to IndexedDB", lambda: storage_settled(browser), 20)
        no_errors(browser, "autoplay")

        # A reload keeps the progress (and the service worker now serves the page).
        since = browser.open(server.url())
        first_frame_ms(browser, since)
        kept = browser.state()
        check(kept.get("progress") == reference["progress"], "after a reload the progress is %s, not %s" %
              (kept.get("progress"), reference["progress"]))
        check(browser.evaluate("!!navigator.serviceWorker.controller"), "no service worker controls the page")

        # A killed browser keeps what was committed.
        browser.kill()
        browser = Browser(os.path.join(work, "profile"))
        since = browser.open(server.url())
        first_frame_ms(browser, since)
        kept = browser.state()
        check(kept.get("progress") == reference["progress"], "after the browser was killed the progress is %s" %
              kept.get("progress"))

        # The network gone: the service worker's copy plays.
        server.stop()
        server = None
        since = browser.open("http://127.0.0.1:%d/index.html" % int(browser.evaluate("location.port")))
        figures["offline first frame ms"] = first_frame_ms(browser, since)
        check(browser.state().get("progress") == reference["progress"], "offline, the progress is not there")
        no_errors(browser, "reload, kill and offline")
    finally:
        browser.close()
        if server:
            server.stop()
    print("figures:", json.dumps(figures, ensure_ascii=False))


def touch(browser, kind, x, y):
    points = [] if kind == "touchEnd" else [{"x": x, "y": y, "radiusX": 4, "radiusY": 4, "force": 1, "id": 1}]
    browser.call("Input.dispatchTouchEvent", type=kind, touchPoints=points)


def control_on_page(browser, name, timeout=20):
    """The CSS position of a UI control's centre, from where the game says it is."""
    def find():
        spot = browser.evaluate("Module.calledRun ? Module.ccall('td_web_control', 'string', ['string'], ['%s']) : ''"
                                % name)
        return spot or None
    x, y, w, h = map(float, browser.wait_for("the control " + name, find, timeout).split())
    rect = browser.evaluate("(function(){var r=document.getElementById('canvas').getBoundingClientRect();"
                            "return [r.left, r.top, r.width, r.height];})()")
    return rect[0] + x * rect[2] / w, rect[1] + (h - y) * rect[3] / h


def tap(browser, x, y):
    touch(browser, "touchStart", x, y)
    browser.pump(0.15)
    touch(browser, "touchEnd", x, y)
    browser.pump(0.15)


def case_touch(page, tallydash, work):
    server = PageServer(page)
    browser = Browser(os.path.join(work, "profile"))
    try:
        browser.call("Emulation.setDeviceMetricsOverride", width=390, height=844, deviceScaleFactor=3, mobile=True)
        browser.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        since = browser.open(server.url())
        first_frame_ms(browser, since)
        size = browser.evaluate("(function(){var c=document.getElementById('canvas'), r=c.getBoundingClientRect();"
                                "return [c.width, c.height, r.width, r.height];})()")
        check(abs(size[0] - 3 * size[2]) <= 3 and abs(size[1] - 3 * size[3]) <= 3,
              "the canvas draws %sx%s pixels for %sx%s CSS pixels at 3 pixels to the CSS pixel" % tuple(size))
        check(size[3] > size[2], "the canvas is not portrait: %s" % size)
        # Browsers hold a page's sound until the first touch; headless Chromium lets it play at
        # once, so the test holds it as a phone's browser does and the first touch must resume it.
        audio = "Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'"
        check(browser.evaluate(audio) != "none", "the page has no sound")
        browser.evaluate("Module.SDL2.audioContext.suspend().then(function () { return true; })")
        check(browser.evaluate(audio) == "suspended", "the sound could not be held: %s" % browser.evaluate(audio))

        tap(browser, *control_on_page(browser, "AcceptContinueBtn"))
        browser.wait_for("the privacy notice to close", lambda: not browser.evaluate(
            "Module.ccall('td_web_control', 'string', ['string'], ['AcceptContinueBtn'])"), 10)
        browser.wait_for("the sound to start after the first touch", lambda: browser.evaluate(audio) == "running", 10)

        tap(browser, *control_on_page(browser, "startBtn"))
        browser.wait_for("the run to start", lambda: browser.state().get("player", {}).get("moving"), 10)
        # A finger dragged to the right steers the number right.
        x0 = browser.state()["player"]["position"][0]
        cx, cy = browser.evaluate("(function(){var r=document.getElementById('canvas').getBoundingClientRect();"
                                  "return [r.left + r.width / 2, r.top + r.height * 0.7];})()")
        touch(browser, "touchStart", cx, cy)
        for i in range(1, 13):
            browser.pump(0.03)
            touch(browser, "touchMove", cx + i * 10, cy)
        browser.pump(0.2)
        touch(browser, "touchEnd", cx + 120, cy)
        browser.pump(0.2)
        x1 = browser.state()["player"]["position"][0]
        check(x1 > x0 + 0.2, "a drag to the right moved the number from x %.2f to %.2f" % (x0, x1))

        # Another tab in front hides the page: the game pauses, saves and stands still.
        copies = browser.evaluate("Module.tdStorage.copies")
        since = len(browser.console)
        other = browser.call("Target.createTarget", url="about:blank")["targetId"]
        browser.wait_console("window: off screen, the game is paused", 10, since)
        hidden_at = browser.state()["time"]
        browser.pump(1.0)
        check(browser.state()["time"] == hidden_at, "game time ran on in a hidden tab")
        browser.wait_for("the pause's save to reach IndexedDB",
                         lambda: browser.evaluate("Module.tdStorage.copies > %d && !Module.tdStorage.busy" % copies), 10)
        browser.call("Target.activateTarget", targetId=browser.target_id)
        browser.call("Target.closeTarget", targetId=other)
        browser.wait_console("window: back on screen, the game goes on", 10, since)
        browser.wait_for("the game to go on", lambda: browser.state()["time"] > hidden_at, 10)
        no_errors(browser, "touch")
    finally:
        browser.close()
        server.stop()


def mouse(browser, kind, x, y, buttons=1):
    browser.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", buttons=buttons, clickCount=1)


def case_mouse(page, tallydash, work):
    """A desktop browser: clicks answer the notice and start the run, a mouse drag steers."""
    server = PageServer(page)
    browser = Browser(os.path.join(work, "profile"))
    try:
        browser.call("Emulation.setDeviceMetricsOverride", width=1280, height=720, deviceScaleFactor=1, mobile=False)
        since = browser.open(server.url())
        first_frame_ms(browser, since)
        rect = browser.evaluate("(function(){var r=document.getElementById('canvas').getBoundingClientRect();"
                                "return [r.left, r.top, r.width, r.height];})()")
        check(abs(rect[2] * 16 - rect[3] * 9) < 16 and abs(rect[3] - 720) < 2,
              "on a wide screen the canvas is not a 9:16 column as tall as the window: %s" % rect)
        for name in ("AcceptContinueBtn", "startBtn"):
            x, y = control_on_page(browser, name)
            mouse(browser, "mouseMoved", x, y, 0)
            mouse(browser, "mousePressed", x, y)
            browser.pump(0.15)
            mouse(browser, "mouseReleased", x, y, 0)
            browser.pump(0.3)
        browser.wait_for("the run to start", lambda: browser.state().get("player", {}).get("moving"), 10)
        x0 = browser.state()["player"]["position"][0]
        cx, cy = rect[0] + rect[2] / 2, rect[1] + rect[3] * 0.7
        mouse(browser, "mouseMoved", cx, cy, 0)
        mouse(browser, "mousePressed", cx, cy)
        for i in range(1, 13):
            browser.pump(0.03)
            mouse(browser, "mouseMoved", cx - i * 8, cy)
        browser.pump(0.2)
        mouse(browser, "mouseReleased", cx - 96, cy, 0)
        browser.pump(0.2)
        x1 = browser.state()["player"]["position"][0]
        check(x1 < x0 - 0.2, "a mouse drag to the left moved the number from x %.2f to %.2f" % (x0, x1))
        no_errors(browser, "mouse")
    finally:
        browser.close()
        server.stop()


REFUSE_STORAGE = """
IDBFactory.prototype.open = function () {
  var request = {};
  setTimeout(function () {
    request.error = new DOMException('The user denied permission to access the database.', 'InvalidStateError');
    if (request.onerror) request.onerror.call(request, { preventDefault: function () {} });
  }, 0);
  return request;
};
"""


# The storage opens and reads, but every write is over the quota.
FULL_STORAGE = """
IDBObjectStore.prototype.put = function () {
  throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
};
"""


def case_refused(page, tallydash, work):
    server = PageServer(page)
    try:
        for what, script in (("refused", REFUSE_STORAGE), ("full", FULL_STORAGE)):
            browser = Browser(os.path.join(work, "profile-" + what))
            try:
                browser.call("Page.addScriptToEvaluateOnNewDocument", source=script)
                since = browser.open(server.url("?autoplay&seconds=8"))
                first_frame_ms(browser, since)
                browser.wait_console("web: held after", 60, since)
                said = [line for line in browser.console if "progress will not be kept" in line]
                check(len(said) == 1, "storage %s: the page said %d times that progress will not be kept" %
                      (what, len(said)))
                check("will not be kept" in browser.evaluate("document.getElementById('notice').textContent"),
                      "storage %s: the page showed no notice that progress will not be kept" % what)
                check(browser.state().get("progress", {}).get("curNumberLv") is not None,
                      "storage %s: the game has no progress state" % what)
                if what == "full":
                    # Later commits still try (the storage may have room again), without saying it again.
                    check(browser.evaluate("Module.tdStorage.failures") >= 2, "a full storage was tried only once")
                no_errors(browser, "storage " + what)
            finally:
                browser.close()
    finally:
        server.stop()


def case_nowebgl2(page, tallydash, work):
    server = PageServer(page)
    browser = Browser(os.path.join(work, "profile"), ["--disable-webgl2"])
    try:
        browser.open(server.url())
        browser.wait_for("the page's message", lambda: "needs WebGL 2" in (browser.evaluate(
            "document.getElementById('message').textContent") or ""), 20)
        check(browser.evaluate("getComputedStyle(document.getElementById('message')).display") != "none",
              "the WebGL 2 message is hidden")
    finally:
        browser.close()
        server.stop()


CASES = {"plays": case_plays, "touch": case_touch, "mouse": case_mouse, "refused": case_refused, "nowebgl2": case_nowebgl2}


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in CASES:
        print(__doc__)
        return 2
    mode, page, tallydash = sys.argv[1:]
    if not shutil.which("chromium"):
        print("web page test skipped: chromium is not installed")
        return SKIP
    if not os.path.isfile(os.path.join(page, "index.html")):
        print("web page test skipped: no web build in %s (scripts/web build)" % page)
        return SKIP
    work = tempfile.mkdtemp(prefix="td-web-")
    try:
        CASES[mode](page, tallydash, work)
    except Failure as e:
        print("FAIL:", e)
        print("(kept for a look: %s)" % work)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    print("ok:", mode)
    return 0


if __name__ == "__main__":
    sys.exit(main())
