"""What the web page's tests share: the site served on 127.0.0.1, headless Chromium driven over
its DevTools protocol through a pipe, a controlled clock, screenshots decoded and read back cell
by cell with poromeki-read-clock (engines.py adds Firefox and WebKit).

Everything started here is ended here, by its process id.
"""
import base64
import datetime
import functools
import http.server
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

SITE = os.environ.get("POROMEKI_WEB_DIR", "")
LINUX_BIN = os.environ.get("POROMEKI_LINUX_BIN", "")
WASM_BUILD = os.environ.get("POROMEKI_WASM_BUILD", "")


class Failure(Exception):
    pass


def fail(message):
    raise Failure(message)


def skip_unless_ready(chromium=True):
    """Status 77 (skipped, with the reason) when the page or the browser is missing."""
    if chromium and not shutil.which("chromium"):
        print("skipped: no chromium", file=sys.stderr)
        sys.exit(77)
    if not os.path.isfile(os.path.join(SITE, "poromeki.wasm")):
        print(f"skipped: the page is not built ({SITE}; make web)", file=sys.stderr)
        sys.exit(77)


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".ogg": "audio/ogg", ".js": "text/javascript",
                      ".webmanifest": "application/manifest+json"}

    def log_message(self, *args):
        pass

    def handle(self):
        try:
            super().handle()
        except (BrokenPipeError, ConnectionResetError):  # the browser went away mid-answer
            pass


class Server:
    """The site on 127.0.0.1, on a port of its own, in a thread of this process."""

    def __init__(self, directory=None):
        handler = functools.partial(Handler, directory=directory or SITE)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, query=""):
        return f"http://127.0.0.1:{self.port}/index.html{query}"

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


# The controlled clock: Date gives the time the test sets (frozen) once __setClock has been called.
# Also kept: every violation of the page's security policy, in __violations.
CLOCK_SCRIPT = """
(() => {
  window.__violations = [];
  document.addEventListener('securitypolicyviolation',
    (e) => __violations.push(e.violatedDirective + ' ' + e.blockedURI));
  const Real = Date;
  let fixed = null;
  class TestDate extends Real {
    constructor(...a) { if (a.length) super(...a); else super(fixed === null ? Real.now() : fixed); }
    static now() { return fixed === null ? Real.now() : fixed; }
  }
  window.Date = TestDate;
  window.__setClock = (ms) => { fixed = ms; };
})();
"""


def own_environment(directory, lang, **extra):
    """The environment of a browser the test starts: a home, runtime directory (0700) and no
    session bus or display of the session that runs the test, all under `directory`."""
    home = os.path.join(directory, "home")
    runtime = os.path.join(directory, "runtime")
    os.makedirs(home, exist_ok=True)
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env = {name: value for name, value in os.environ.items()
           if name not in ("DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK", "XDG_CONFIG_HOME",
                           "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME")}
    env.update(HOME=home, XDG_RUNTIME_DIR=runtime, TZ="UTC",
               DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(runtime, "no-bus"),
               LANG=lang.replace("-", "_") + ".UTF-8", LANGUAGE=lang.split("-")[0], **extra)
    return env


def wait_in(browser, expression, timeout, what=None):
    """Evaluates expression in the browser's page until it is true (its value) or timeout seconds
    have gone (a failure naming what was waited for, with the page's console)."""
    deadline = time.time() + timeout
    while True:
        value = browser.eval(expression)
        if value:
            return value
        if time.time() > deadline:
            fail(f"timed out waiting for {what or expression}{browser.console()}")
        time.sleep(0.05)


class Browser:
    """Headless Chromium with one page, driven over the DevTools protocol through a pipe (file
    descriptors 3 and 4 of the browser), which no other local user can reach."""

    def __init__(self, width=1280, height=800, scale=None, lang="en-US", screen="1920x1080", extra=()):
        self.profile = tempfile.mkdtemp(prefix="poromeki-web-")
        self.downloads = os.path.join(self.profile, "downloads")
        os.makedirs(self.downloads)
        args = ["chromium", "--headless=new", "--disable-gpu", "--disable-dev-shm-usage",
                "--no-first-run",
                "--no-default-browser-check", "--remote-debugging-pipe",
                f"--user-data-dir={self.profile}", f"--window-size={width},{height}",
                f"--lang={lang}", f"--accept-lang={lang}", "--autoplay-policy=user-gesture-required",
                *extra]
        if screen:
            args.append(f"--screen-info={{{screen}}}")
        if os.getuid() == 0:
            args.append("--no-sandbox")
        if scale is not None:
            args.append(f"--force-device-scale-factor={scale}")
        args.append("about:blank")
        env = own_environment(self.profile, lang)
        self.log = open(os.path.join(self.profile, "chromium.log"), "w+")
        to_browser, self.commands = os.pipe()
        self.answers, from_browser = os.pipe()

        def pipes():
            os.dup2(to_browser, 3)
            os.dup2(from_browser, 4)

        self.process = subprocess.Popen(args, stdout=self.log, stderr=subprocess.STDOUT, env=env,
                                        close_fds=False, preexec_fn=pipes)
        os.close(to_browser)
        os.close(from_browser)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        self.session = None
        try:  # a start that fails part way ends what it started
            self.target = self._page_target()
            self.session = self.call("Target.attachToTarget", targetId=self.target, flatten=True)["sessionId"]
            self.call("Page.enable")
            self.call("Runtime.enable")
            self.call("Page.addScriptToEvaluateOnNewDocument", source=CLOCK_SCRIPT)
            self.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=self.downloads,
                      eventsEnabled=True)
        except BaseException:
            self.close()
            raise

    def _page_target(self):
        deadline = time.time() + 60
        while time.time() < deadline:
            pages = [t for t in self.call("Target.getTargets")["targetInfos"] if t["type"] == "page"]
            if pages:
                return pages[0]["targetId"]
            time.sleep(0.2)
        fail("chromium shows no page")

    def _receive(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.answers, 1 << 20)
            if not chunk:
                self.log.seek(0)
                fail("chromium closed its DevTools pipe: " + self.log.read()[-2000:])
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, session=None, **params):
        """A DevTools command: the page's, or the browser's own (Browser.*, Target.*)."""
        self.next_id += 1
        my_id = self.next_id
        message = {"id": my_id, "method": method, "params": params}
        if self.session and not method.startswith(("Browser.", "Target.")):
            message["sessionId"] = self.session
        os.write(self.commands, json.dumps(message).encode() + b"\0")
        while True:
            message = self._receive()
            if message.get("id") == my_id:
                if "error" in message:
                    fail(f"{method}: {message['error']}")
                return message.get("result", {})
            if "method" in message:
                self.events.append(message)

    def pump(self, seconds=0.05):
        """Takes in the events that arrived meanwhile."""
        self.eval("0")
        time.sleep(seconds)

    def console(self):
        """What the page said on its console and the exceptions it threw, for a failure's report."""
        said = []
        for e in self.events:
            if e["method"] == "Runtime.consoleAPICalled":
                said.append(" ".join(str(a.get("value", a.get("description"))) for a in e["params"]["args"]))
            elif e["method"] == "Runtime.exceptionThrown":
                d = e["params"]["exceptionDetails"]
                said.append(d.get("exception", {}).get("description", d.get("text")))
        return "".join("\n  page: " + line for line in said)

    def eval(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, awaitPromise=True,
                           returnByValue=True)
        if "exceptionDetails" in result:
            fail(f"{expression[:60]}: {result['exceptionDetails'].get('exception', {}).get('description')}")
        return result["result"].get("value")

    def wait(self, expression, timeout=30, what=None):
        return wait_in(self, expression, timeout, what)

    def open(self, server, query="", clock=None):
        """Loads the page; with clock (milliseconds since 1970, UTC) its Date stands at that time."""
        self.call("Page.navigate", url=server.url(query))
        self.wait("document.readyState === 'complete' && !!window.poromeki && poromeki.scale > 0 "
                  "&& document.getElementById('clock').getAttribute('aria-label') !== ''",
                  what="the page and its first tick")
        if clock is not None:
            self.set_clock(clock)

    def set_clock(self, ms):
        self.eval(f"__setClock({ms})")

    def screenshot(self, path, margin=0):
        """The clock's canvas as the screen shows it, in device pixels, with `margin` CSS pixels
        around it (black once the page has been framed)."""
        x, y, width, height = self.eval("(() => { const r = document.getElementById('clock')"
                                        ".getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; })()")
        clip = {"x": x - margin, "y": y - margin, "width": width + 2 * margin,
                "height": height + 2 * margin, "scale": 1}
        data = self.call("Page.captureScreenshot", format="png", clip=clip)["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))
        return path

    def center(self, selector):
        """The middle of an element, scrolled into the window first, as a user would."""
        return self.eval(f"(() => {{ const e = document.querySelector({json.dumps(selector)}); "
                         "e.scrollIntoView({block: 'center', behavior: 'instant'}); "
                         "const r = e.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()")

    def mouse(self, kind, x, y, button="none", clicks=0):
        self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button=button, clickCount=clicks)

    def click(self, x, y):
        self.mouse("mouseMoved", x, y)
        self.mouse("mousePressed", x, y, "left", 1)
        self.mouse("mouseReleased", x, y, "left", 1)

    def click_on(self, selector):
        x, y = self.center(selector)
        self.click(x, y)

    def key(self, key, code, text=""):
        self.call("Input.dispatchKeyEvent", type="keyDown", key=key, code=code, text=text)
        self.call("Input.dispatchKeyEvent", type="keyUp", key=key, code=code)

    def close(self):
        try:
            self.process.terminate()
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.commands)
        os.close(self.answers)
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)


def utc_ms(hour, minute, second):
    """A day's time in the page's time zone (the tests give the browser TZ=UTC)."""
    day = (datetime.date(2026, 12, 19) - datetime.date(1970, 1, 1)).days
    return (((day * 24 + hour) * 60 + minute) * 60 + second) * 1000


def clock_text(mode, hour, minute, second):
    """The clock as poromeki-read-clock reads it (a blank tens digit as a space)."""
    if mode == 1:
        h = hour % 12 or 12
        return f"{h:2d}:{minute:02d}:{second:02d} {'AM' if hour < 12 else 'PM'}"
    if mode == 2:
        return f"{hour:2d}:{minute:02d}:{second:02d}"
    return f"{hour:2d}:{minute:02d}"


def read_clock(png, cell, x=0, y=0):
    """The clock of the screenshot with its origin at pixel (x, y), read cell by cell; fails
    unless every lit cell is a sprite scaled by a whole factor, pixel for pixel. With the step 0
    the clock stands at the canvas's top left corner, origin (0, 0), as on the desktops."""
    args = [os.path.join(LINUX_BIN, "poromeki-read-clock"), "--cell", str(cell), "--sharp", png,
            str(x), str(y)]
    result = subprocess.run(args, capture_output=True, text=True)
    if result.returncode != 0:
        fail(f"no sharp clock of {cell}-pixel cells in {png}: {result.stdout.strip()!r} "
             f"{result.stderr.strip()}")
    return result.stdout.rstrip("\n")


def find_clock(png, cell):
    """(text, x, y) of the clock found anywhere in the screenshot (the first origin from the top
    at which it reads)."""
    result = subprocess.run([os.path.join(LINUX_BIN, "poromeki-read-clock"), "--cell", str(cell), png, "find"],
                            capture_output=True, text=True)
    if result.returncode != 0:
        fail(f"no clock of {cell}-pixel cells in {png}")
    lines = result.stdout.rstrip("\n").split("\n")
    x, y = map(int, lines[0].split())
    return lines[1], x, y


def decode_png(path):
    """(width, height, rows of (r, g, b) tuples) of an 8-bit RGB or RGBA PNG."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        n = struct.unpack(">I", data[pos:pos + 4])[0]
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            width, height, depth, color = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and color in (2, 6), (depth, color)
            bpp = 3 if color == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for r in range(height):
        f, line = raw[r * (stride + 1)], bytearray(raw[r * (stride + 1) + 1:(r + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[i:i + 3]) for i in range(0, stride, bpp)])
        prev = line
    return width, height, rows


def write_png(path, width, height, rows):
    """Writes rows of (r, g, b) tuples as an 8-bit RGB PNG."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\0" + bytes(v for pixel in row[:width] for v in pixel) for row in rows[:height])
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def decode_bmp(path):
    """Rows (top first) of (r, g, b) of an 8-bit palette BMP."""
    data = open(path, "rb").read()
    offset = struct.unpack("<I", data[10:14])[0]
    header = struct.unpack("<I", data[14:18])[0]
    width, height = struct.unpack("<ii", data[18:26])
    bits = struct.unpack("<H", data[28:30])[0]
    assert bits == 8
    palette = data[14 + header:offset]
    colors = [(palette[i + 2], palette[i + 1], palette[i]) for i in range(0, len(palette), 4)]
    stride = (width + 3) & ~3
    rows = [[colors[data[offset + r * stride + c]] for c in range(width)] for r in range(abs(height))]
    return rows[::-1] if height > 0 else rows


SPRITE_NAMES = ["L1", "L2", "L3", "R1", "R2", "R3", "LD", "LU", "RD", "RU", "F1", "F2", "F3", "F4"]


def sprites():
    return {n: decode_bmp(os.path.join(SITE, "sprites", f"IDB_BITMAP_PIMO_{n}.bmp")) for n in SPRITE_NAMES}


def cell_sprite(rows, x, y, cell, table):
    """The name of the sprite the cell at pixel (x, y) shows, scaled by cell / 32, or None."""
    k = cell // 32
    for name, sprite in table.items():
        if all(rows[y + r][x + c] == sprite[r // k][c // k] for r in range(0, cell, max(1, k // 2))
               for c in range(0, cell, max(1, k // 2))):
            return name
    return None


def first_lit_sprite(rows, x, y, cell, table):
    """The sprite of the first lit cell of the clock at (x, y), row by row, or None."""
    for row in range(1, 10):
        for column in range(1, 54):
            cx, cy = x + column * cell, y + row * cell
            if cy + cell > len(rows) or cx + cell > len(rows[0]):
                continue
            if any(rows[cy + r][cx + c] != (0, 0, 0) for r in range(0, cell, 2) for c in range(0, cell, 2)):
                return cell_sprite(rows, cx, cy, cell, table)
    return None


def run(main, chromium=True):
    """Runs a test's main with the skip and failure conventions of the end-to-end tests."""
    skip_unless_ready(chromium)
    try:
        main()
    except Failure as e:
        print(f"FAIL: {e}", file=sys.stderr)
        sys.exit(1)
