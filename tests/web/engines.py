"""The page's browsers in the three engines, behind one small interface for the tests that run
in all of them: Chromium (webtest.Browser, its DevTools protocol through a pipe), Firefox ESR
(WebDriver BiDi, which Firefox serves itself; python3-websocket speaks it) and WebKitGTK
(WebKitWebDriver through Selenium, under an Xvfb of the test's own).

Each browser has open(server, query), eval(expression) (a JSON-able value; a promise is waited
for), wait(expression), screenshot(path) (the clock's canvas in device pixels, as a PNG) and
close(). Everything started here is ended here, by its process id.
"""
import base64
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import webtest as w

OPENED = ("document.readyState === 'complete' && !!window.poromeki "
          "&& document.getElementById('clock').getAttribute('aria-label') !== ''")

# The canvas's box in CSS pixels, for a screenshot's clip.
CANVAS_BOX = ("(() => { const r = document.getElementById('clock').getBoundingClientRect(); "
              "return [r.x, r.y, r.width, r.height]; })()")


def skip(reason):
    print(f"skipped: {reason}", file=sys.stderr)
    sys.exit(77)


def _end(process, timeout=20):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Firefox:
    """Headless Firefox ESR driven over WebDriver BiDi: one browsing context, its viewport set
    through the protocol, its device pixel ratio by the profile's preference."""

    def __init__(self, width=1280, height=800, ratio=1, lang="en-US"):
        import websocket  # python3-websocket
        self.profile = tempfile.mkdtemp(prefix="poromeki-firefox-")
        with open(os.path.join(self.profile, "user.js"), "w") as prefs:
            for name, value in (("intl.accept_languages", json.dumps(lang)),
                                ("intl.locale.requested", json.dumps(lang)),
                                ("browser.shell.checkDefaultBrowser", "false"),
                                ("datareporting.policy.dataSubmissionEnabled", "false"),
                                ("app.update.disabledForTesting", "true"),
                                # the ratio as a screen's (the protocol's emulated one leaves the
                                # resize observer's device-pixel box in CSS pixels)
                                ("layout.css.devPixelsPerPx", json.dumps(str(float(ratio))))):
                prefs.write(f"user_pref({json.dumps(name)}, {value});\n")
        self.log = open(os.path.join(self.profile, "firefox.log"), "w+")
        env = w.own_environment(self.profile, lang, MOZ_HEADLESS="1")
        self.process = subprocess.Popen(
            ["firefox-esr", "--headless", "--no-remote", "--remote-debugging-port=0",
             "--profile", self.profile, "about:blank"],
            stdout=self.log, stderr=subprocess.STDOUT, env=env)
        self.ws = None
        self.next_id = 0
        self.events = []
        try:  # a start that fails part way ends what it started
            url = self._wait_url()
            self.ws = websocket.create_connection(url + "/session", suppress_origin=True, timeout=120)
            self.call("session.new", capabilities={})
            self.context = self.call("browsingContext.getTree")["contexts"][0]["context"]
            self.call("session.subscribe", events=["log.entryAdded"])
            self.call("script.addPreloadScript", functionDeclaration="() => {" + w.CLOCK_SCRIPT + "}")
            self.call("browsingContext.setViewport", context=self.context,
                      viewport={"width": width, "height": height})
        except BaseException:
            self.close()
            raise

    def _wait_url(self):
        deadline = time.time() + 120  # a first start makes its profile: it can take 20 s or more
        while time.time() < deadline:
            if self.process.poll() is not None:
                self.log.seek(0)
                w.fail("firefox ended at start: " + self.log.read()[-2000:])
            self.log.seek(0)
            found = re.search(r"WebDriver BiDi listening on (ws://[0-9.:]+)", self.log.read())
            if found:
                return found.group(1)
            time.sleep(0.2)
        w.fail("firefox served no WebDriver BiDi within 120 s")

    def call(self, method, **params):
        self.next_id += 1
        my_id = self.next_id
        self.ws.send(json.dumps({"id": my_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == my_id:
                if message.get("type") == "error":
                    w.fail(f"{method}: {message.get('error')}: {message.get('message')}")
                return message.get("result", {})
            if message.get("type") == "event":
                self.events.append(message)

    def console(self):
        said = [e["params"].get("text", "") for e in self.events if e.get("method") == "log.entryAdded"]
        return "".join("\n  page: " + line for line in said)

    def eval(self, expression):
        result = self.call("script.evaluate", expression=f"Promise.resolve({expression}).then((v) => JSON.stringify(v))",
                           target={"context": self.context}, awaitPromise=True)
        if result.get("type") == "exception":
            details = result.get("exceptionDetails", {})
            w.fail(f"{expression[:60]}: {details.get('text')}{self.console()}")
        value = result["result"].get("value")
        return None if value is None else json.loads(value)

    def wait(self, expression, timeout=60, what=None):
        return w.wait_in(self, expression, timeout, what)

    def open(self, server, query="", clock=None):
        self.call("browsingContext.navigate", context=self.context, url=server.url(query), wait="complete")
        self.wait(OPENED, what="the page and its first tick")
        if clock is not None:
            self.eval(f"__setClock({clock})")

    def screenshot(self, path):
        x, y, width, height = self.eval(CANVAS_BOX)
        data = self.call("browsingContext.captureScreenshot", context=self.context,
                         clip={"type": "box", "x": x, "y": y, "width": width, "height": height})["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))
        return path

    def close(self):
        try:
            if self.ws:
                self.ws.close()
        except OSError:
            pass
        _end(self.process)
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)


class WebKit:
    """WebKitGTK's MiniBrowser through WebKitWebDriver (Selenium), on an Xvfb started here; the
    device pixel ratio is GTK's scale (GDK_SCALE)."""

    def __init__(self, width=1280, height=800, ratio=1, lang="en-US"):
        from selenium import webdriver  # python3-selenium
        from selenium.webdriver.webkitgtk.service import Service
        # WebKitGTK draws a scrolled page's scrollbar over it (the clock's canvas too): a window
        # the page fits in has none.
        height = max(height, 1600)
        self.home = tempfile.mkdtemp(prefix="poromeki-webkit-")
        self.xvfb = None
        self.service = None
        self.driver = None
        display = self._free_display()
        self.xvfb = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", f"{width * ratio + 100}x{height * ratio + 200}x24",
                                      "-nolisten", "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:  # a start that fails part way ends what it started
            deadline = time.time() + 30
            while not os.path.exists(f"/tmp/.X11-unix/X{display}"):
                if self.xvfb.poll() is not None or time.time() > deadline:
                    w.fail("Xvfb did not start")
                time.sleep(0.1)
            env = w.own_environment(self.home, lang, DISPLAY=f":{display}", GDK_SCALE=str(ratio),
                                    WEBKIT_DISABLE_COMPOSITING_MODE="1", GTK_A11Y="none",
                                    NO_AT_BRIDGE="1")
            options = webdriver.WebKitGTKOptions()
            options.binary_location = self._minibrowser()
            options.add_argument("--automation")
            self.service = Service(executable_path="/usr/bin/WebKitWebDriver",
                                   log_path=os.path.join(self.home, "driver.log"), env=env)
            self.service.start()
            self.driver = webdriver.Remote(command_executor=self.service.service_url,
                                           desired_capabilities=options.to_capabilities())
            self.driver.set_window_size(width, height)
            self.driver.set_script_timeout(60)
        except BaseException:
            self.close()
            raise
        self.ratio = ratio

    @staticmethod
    def _minibrowser():
        for path in ("/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
                     "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.0/MiniBrowser",
                     "/usr/lib/x86_64-linux-gnu/webkitgtk-6.0/MiniBrowser"):
            if os.path.exists(path):
                return path
        skip("no WebKitGTK MiniBrowser (webkit2gtk-driver)")

    @staticmethod
    def _free_display():
        for n in range(140, 400):
            if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
                return n
        w.fail("no free X display number")

    def console(self):
        return ""

    def eval(self, expression):
        from selenium.common.exceptions import JavascriptException
        try:
            value = self.driver.execute_async_script(
                f"const done = arguments[arguments.length - 1]; Promise.resolve().then(() => {expression})"
                ".then((v) => done(JSON.stringify(v === undefined ? null : v)), (e) => done(JSON.stringify({__error: String(e)})))")
        except JavascriptException as e:
            w.fail(f"{expression[:60]}: {e.msg}")
        value = json.loads(value)
        if isinstance(value, dict) and "__error" in value:
            w.fail(f"{expression[:60]}: {value['__error']}")
        return value

    def wait(self, expression, timeout=60, what=None):
        return w.wait_in(self, expression, timeout, what)

    def open(self, server, query="", clock=None):
        self.driver.get(server.url(query))
        self.wait(OPENED, what="the page and its first tick")
        if clock is not None:
            w.fail("WebKit's pages take no test clock: their time is read from the page")

    def screenshot(self, path):
        """The canvas as the window shows it, less what WebKitGTK draws over the page's window:
        its overlay scrollbar (a strip at the right edge, cut off) and its window's corner pixel,
        a device pixel square (taken from the canvas itself there)."""
        from selenium.webdriver.common.by import By
        png = self.driver.find_element(By.ID, "clock").screenshot_as_png
        with open(path, "wb") as f:
            f.write(png)
        width, height, rows = w.decode_png(path)
        corner = self.eval("[...document.getElementById('clock').getContext('2d').getImageData(0, 0, 1, 1).data]")
        for y in range(self.ratio):
            for x in range(self.ratio):
                rows[y][x] = tuple(corner[:3])
        w.write_png(path, width - 16 * self.ratio, height, rows)
        return path

    def close(self):
        try:
            if self.driver:
                self.driver.quit()
        except Exception:  # a driver that is gone already
            pass
        if self.service:
            self.service.stop()
        if self.xvfb:
            _end(self.xvfb)
        shutil.rmtree(self.home, ignore_errors=True)


def chromium(width=1280, height=800, ratio=1, lang="en-US"):
    """A screen of 2560 x 1440 CSS pixels at the ratio, so that every layout is taken."""
    return w.Browser(width=width, height=height, scale=ratio, lang=lang,
                     screen=f"{2560 * ratio}x{1440 * ratio} devicePixelRatio={ratio}")


ENGINES = {"chromium": chromium, "firefox": Firefox, "webkit": WebKit}
NEEDS = {"chromium": ["chromium"], "firefox": ["firefox-esr"], "webkit": ["WebKitWebDriver", "Xvfb"]}


def skip_unless_engine(name):
    for program in NEEDS[name]:
        if not shutil.which(program):
            skip(f"no {program} (scripts/setup-deps.sh installs it)")
    modules = {"firefox": "websocket", "webkit": "selenium"}
    if name in modules:
        try:
            __import__(modules[name])
        except ImportError:
            skip(f"no Python module {modules[name]} for {sys.executable} (Debian's python3-{modules[name]} "
                 "belongs to /usr/bin/python3)")
