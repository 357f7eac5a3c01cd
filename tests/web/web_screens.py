#!/usr/bin/env python3
"""The page on the screens people have, in Chromium (its DevTools give the device metrics and the
emulated media): ratio 1.5 on a 1280 x 600 window, a 390 x 844 phone at ratio 3 upright and on
its side, a 2560 x 1600 screen at ratio 2. On each, every cell drawn is inside the canvas, the
canvas is at least the clock's height, the time is read back from a screenshot, and no tick of the
bouncing layout erases what it drew itself; where no layout fits, the page says so. Also: less
motion asked for mid-slide puts the clock at its origin; a missing sprite is said once and its
frames draw nothing; 375 pixels need no sideways scrolling and the saver's cover no scrollbar;
the page opens and runs offline after one visit, and a new build replaces the kept one whole; its
manifest makes it installable; its policy reports no violation; opened as a file it says how to
serve it."""
import json
import os
import re
import shutil
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webtest as w  # noqa: E402

TMP = tempfile.mkdtemp(prefix="poromeki-web-screens-")
LABEL = "document.getElementById('clock').getAttribute('aria-label')"

# Each tick of the page's timer, as the calls it made on the canvas: [name, x, y, w, h].
RECORD_SCRIPT = """
(() => {
  window.__ticks = [];
  window.__tick = null;
  const realInterval = window.setInterval;
  window.setInterval = (fn, ms) => realInterval(() => {
    window.__tick = [];
    try { fn(); } finally { __ticks.push(__tick); window.__tick = null; }
  }, ms);
  const proto = CanvasRenderingContext2D.prototype;
  for (const name of ['drawImage', 'fillRect']) {
    const real = proto[name];
    proto[name] = function (...a) {
      if (window.__tick) __tick.push([name, ...(name === 'drawImage' ? a.slice(1, 5) : a.slice(0, 4))]);
      return real.apply(this, a);
    };
  }
})();
"""


def browser_for(width, height, ratio, screen=None):
    """A page `width` x `height` CSS pixels at the ratio (a screen's, so that screenshots are in its
    device pixels), on a screen of that size (or `screen`). A window narrower than headless
    Chromium's smallest is a phone's viewport in a larger one."""
    screen = screen or (width, height)
    browser = w.Browser(width=max(width, 600), height=height, scale=ratio,
                        screen=f"{round(screen[0] * ratio)}x{round(screen[1] * ratio)} devicePixelRatio={ratio}")
    if width < 600:
        browser.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=0,
                     mobile=True, screenWidth=screen[0], screenHeight=screen[1])
    browser.call("Page.addScriptToEvaluateOnNewDocument", source=RECORD_SCRIPT)
    return browser


def ticks(browser, count, timeout=120):
    """The next `count` ticks' canvas calls."""
    start = browser.eval("__ticks.length")
    browser.wait(f"__ticks.length >= {start + count}", timeout=timeout, what=f"{count} ticks")
    return browser.eval(f"__ticks.slice({start}, {start + count})")


def overlaps(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def check_ticks(where, recorded, width, height, inside=True):
    """No tick erases a cell it drew; with `inside`, every cell drawn lies inside the canvas."""
    for n, calls in enumerate(recorded):
        drawn = []
        for name, *rect in calls:
            if name == "drawImage":
                drawn.append(rect)
                x, y, cw, ch = rect
                if inside and (x < 0 or y < 0 or x + cw > width or y + ch > height):
                    w.fail(f"{where}: tick {n} drew a cell at {rect}, outside the {width} x {height} canvas")
            elif any(overlaps(rect, cell) for cell in drawn):
                w.fail(f"{where}: tick {n} erased {rect}, over a cell it had drawn (a flicker)")


def read(browser, cell, name, x=0, y=0):
    for attempt in range(5):
        before = browser.eval(LABEL)
        browser.eval("new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)))")
        png = browser.screenshot(os.path.join(TMP, name + ".png"))
        if browser.eval(LABEL) == before:
            return png, before
    w.fail(f"{name}: the clock ticked during every screenshot")


def open_settled(browser, server, query):
    """Opens the page and waits for the stage to grow to the clock's height (once the page has its
    factor), if it does; then for two ticks at that size."""
    browser.open(server, query)
    try:
        browser.wait("clock.height >= 320 * poromeki.scale", timeout=10)
    except w.Failure:
        pass
    ticks(browser, 2)


def canvas(browser):
    return browser.eval("[clock.width, clock.height, poromeki.scale, poromeki.fits, "
                        "!document.getElementById('fit-note').hidden]")


SCREENS = [  # where, CSS width and height, ratio, layout, the sprites' factor it fits at, screen
    # (a window of a larger screen, whose width the hours-and-minutes layout's rule takes)
    ("ratio 1.5 at 1280 x 600", 1280, 600, 1.5, 3, 2, (2560, 1440)),
    ("ratio 1.5 at 1280 x 600, 24 hours", 1280, 600, 1.5, 2, 1, (2560, 1440)),
    ("a 390 x 844 phone at ratio 3, upright", 390, 844, 3, 3, 1, None),
    ("a 390 x 844 phone at ratio 3, on its side", 844, 390, 3, 1, 1, None),
    ("2560 x 1600 at ratio 2", 1280, 800, 2, 3, 2, None),
]


def check_screens():
    server = w.Server()
    try:
        for where, width, height, ratio, mode, scale, screen in SCREENS:
            browser = browser_for(width, height, ratio, screen=screen)
            try:
                open_settled(browser, server, f"?mode={mode}&step=0")
                cw, ch, got_scale, fits, note = canvas(browser)
                if [got_scale, fits, note] != [scale, True, False]:
                    w.fail(f"{where}: factor {got_scale}, fits {fits}, note shown {note}; want factor {scale}")
                if ch < 10 * 32 * scale:
                    w.fail(f"{where}: the canvas is {ch} pixels high, less than the clock's {10 * 32 * scale}")
                png, said = read(browser, 32 * scale, f"screen-{width}x{height}x{ratio}")
                text = w.read_clock(png, 32 * scale)
                if text != said:
                    w.fail(f"{where}: the screenshot reads {text!r}, the page says {said!r}")
                check_ticks(where, ticks(browser, 2), cw, ch)
                if mode == 3:  # the bounce, at the defaults' step
                    open_settled(browser, server, "?mode=3&interval=5")
                    cw, ch = canvas(browser)[:2]
                    check_ticks(where + ", bouncing", ticks(browser, 2 * (cw // (32 * scale) - 26) + 6), cw, ch)
                    png, said = read(browser, 32 * scale, f"bounce-{width}x{height}x{ratio}")
                    found = w.find_clock(png, 32 * scale)[0]
                    if found != said:
                        w.fail(f"{where}: the bouncing clock reads {found!r}, the page says {said!r}")
                print(f"{where}: {cw} x {ch} canvas, {32 * scale}-pixel cells, reads {text!r}; no flicker")
                if width == 390:  # the 12-hour layout does not fit upright: said so
                    browser.open(server, "?mode=1&step=0")
                    got = browser.eval("[poromeki.fits, document.getElementById('fit-note').hidden, "
                                       "document.getElementById('fit-note').textContent]")
                    if got[:2] != [False, False] or "turn the device" not in got[2]:
                        w.fail(f"{where}, 12-hour layout: [fits, note hidden, note] = {got}")
                    print(f"{where}, 12-hour layout: {got[2]!r}")
            finally:
                browser.close()
    finally:
        server.close()


def check_motion_and_page():
    server = w.Server()
    browser = browser_for(1400, 900, 1)
    try:
        # Less motion asked for while the clock slides: it stands at its origin.
        browser.open(server, "?mode=2&interval=5")
        first = browser.eval(LABEL)
        browser.wait(f"{LABEL} !== {first!r}", what="the clock to slide")
        time.sleep(1.5)
        browser.call("Emulation.setEmulatedMedia", features=[{"name": "prefers-reduced-motion", "value": "reduce"}])
        browser.wait("matchMedia('(prefers-reduced-motion: reduce)').matches", what="less motion")
        png, said = read(browser, 32, "reduced")
        text = w.read_clock(png, 32)
        if text != said:
            w.fail(f"less motion asked for mid-slide: {text!r} at (0, 0), the page says {said!r}")
        browser.call("Emulation.setEmulatedMedia", features=[])
        print(f"less motion asked for mid-slide: the clock at (0, 0), {text!r}")

        # 375 pixels wide: no sideways scrolling; the saver's cover shows no scrollbar.
        browser.call("Emulation.setDeviceMetricsOverride", width=375, height=700, deviceScaleFactor=0, mobile=True,
                     screenWidth=375, screenHeight=700)
        browser.open(server)
        got = browser.eval("[document.documentElement.scrollWidth, document.documentElement.clientWidth]")
        if got[0] > got[1]:
            w.fail(f"at 375 pixels the page is {got[0]} wide in a {got[1]} window")
        browser.call("Emulation.setDeviceMetricsOverride", width=1400, height=900, deviceScaleFactor=1, mobile=False,
                     screenWidth=1920, screenHeight=1080)
        browser.open(server)
        browser.eval("localStorage.setItem('poromeki.idle', '0.02'), true")  # 1.2 s
        browser.open(server)
        browser.wait("!!poromeki.saver", timeout=30, what="the saver to start by itself")
        overflow = browser.eval("getComputedStyle(document.documentElement).overflow")
        if overflow != "hidden":
            w.fail(f"under the saver's cover the page scrolls: overflow {overflow!r}")
        browser.key("x", "KeyX", "x")
        browser.wait("!poromeki.saver", what="the saver to end")
        browser.eval("localStorage.removeItem('poromeki.idle'), true")
        print("375 pixels: no sideways scrolling; the cover: no scrollbar")

        # The manifest: parsed, installable; and the policy, with no violation after all that.
        manifest = browser.call("Page.getAppManifest")
        if manifest.get("errors") or not manifest.get("data"):
            w.fail(f"the manifest: {manifest.get('errors')}")
        errors = browser.call("Page.getInstallabilityErrors")["installabilityErrors"]
        if errors:
            w.fail(f"not installable: {errors}")
        browser.eval("document.getElementById('p-ok').click(), true")
        violations = browser.eval("__violations")
        if violations:
            w.fail(f"the page's policy was violated: {violations}")
        print("the manifest parses, the page is installable, its policy reports no violation")

        # Offline after one visit: the server gone, the network off, the page still runs.
        browser.wait("navigator.serviceWorker.ready.then(() => !!navigator.serviceWorker.controller)",
                     what="the service worker to keep the site")
        server.close()
        browser.call("Network.enable")
        browser.call("Network.emulateNetworkConditions", offline=True, latency=0, downloadThroughput=-1,
                     uploadThroughput=-1)
        browser.open(server, "?mode=2&step=0&interval=100")
        png, said = read(browser, 32, "offline")
        if w.read_clock(png, 32) != said:
            w.fail(f"offline the page does not show the time it says, {said!r}")
        print(f"offline: the page opens and runs, {said!r}")
    finally:
        browser.close()
        server.close()


def check_missing_sprite():
    """A site without one sprite: the page says so once; the ticks of its frames draw nothing."""
    site = os.path.join(TMP, "site")
    shutil.copytree(w.SITE, site)
    os.remove(os.path.join(site, "sprites", "IDB_BITMAP_PIMO_L1.bmp"))
    server = w.Server(site)
    browser = browser_for(1400, 900, 1)
    try:
        browser.open(server, "?mode=2&interval=5")
        recorded = ticks(browser, 24)
        said = browser.eval("[...document.querySelectorAll('#sprite-note p')].map((p) => p.textContent)")
        if said != ["Could not load a bitmap!"]:
            w.fail(f"a missing sprite is said as {said!r}")
        empty = sum(1 for calls in recorded if not calls)
        half = [calls for calls in recorded if calls and not any(c[0] == "drawImage" for c in calls)]
        if not empty or half:
            w.fail(f"a missing sprite: {empty} ticks drew nothing, {len(half)} erased without drawing")
        print(f"a missing sprite: said once; {empty} of 24 ticks drew nothing, none erased the clock")
    finally:
        browser.close()
        server.close()


def check_new_build():
    """A new build served over a kept one: its worker keeps all its files, the old build's store is
    dropped, and the page then opens as the new build."""
    site = os.path.join(TMP, "builds")
    shutil.copytree(w.SITE, site)
    server = w.Server(site)
    browser = browser_for(1280, 800, 1)
    try:
        browser.open(server)
        browser.wait("navigator.serviceWorker.ready.then(() => !!navigator.serviceWorker.controller)",
                     what="the service worker to keep the site")
        old = browser.eval("caches.keys()")
        worker = open(os.path.join(site, "sw.js")).read()
        build = re.search(r'"(poromeki-[0-9a-f]+)"', worker).group(1)
        with open(os.path.join(site, "sw.js"), "w") as f:
            f.write(worker.replace(build, build + "0"))
        page = open(os.path.join(site, "index.html")).read()
        with open(os.path.join(site, "index.html"), "w") as f:
            f.write(re.sub(r'data-version="[^"]*"', 'data-version="new build"', page))
        browser.open(server)
        browser.wait(f"caches.keys().then((names) => names.length === 1 && names[0] === {build + '0'!r})",
                     what="the new build's store in place of the old one")
        files = len(json.loads(re.search(r"const FILES = (\[.*\]);", worker).group(1)))
        kept = browser.eval(f"caches.open({build + '0'!r}).then((c) => c.keys()).then((k) => k.length)")
        if kept != files:
            w.fail(f"the new build's store keeps {kept} of its {files} files")
        browser.open(server)
        version = browser.eval("document.getElementById('p-version').textContent")
        if not version.endswith("new build"):
            w.fail(f"after a new build the page says {version!r}")
        print(f"a new build: its {files} files kept whole, {old} dropped, the page opens as it")
    finally:
        browser.close()
        server.close()


def check_file():
    browser = w.Browser(width=1280, height=800)
    try:
        browser.call("Page.navigate", url="file://" + os.path.join(os.path.abspath(w.SITE), "index.html"))
        note = browser.wait("(() => { const n = document.getElementById('served-note'); "
                            "return getComputedStyle(n).display !== 'none' && getComputedStyle(n).visibility === 'visible' "
                            "&& n.textContent; })()", what="the note on how to serve the page")
        if "make web-serve" not in note:
            w.fail(f"opened as a file the page says {note!r}")
        print(f"opened as a file: {note!r}")
    finally:
        browser.close()


def main():
    check_screens()
    check_motion_and_page()
    check_missing_sprite()
    check_new_build()
    check_file()
    print("web_screens: passed")


w.run(main)
