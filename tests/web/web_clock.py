#!/usr/bin/env python3
"""The page shows the time of day, read back cell by cell from screenshots: the three layouts at
device pixel ratio 1 and 2 (sharp 32- and 64-pixel cells), after the window is resized, and across
the hour, when the dance gives way to fire; the timer period comes from the settings, the first
tick comes at once, and a hidden page draws nothing until it is shown again."""
import os
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webtest as w  # noqa: E402

TMP = tempfile.mkdtemp(prefix="poromeki-web-clock-")
LABEL = "document.getElementById('clock').getAttribute('aria-label')"


def shows(browser, text):
    """Waits until the page's text alternative says the time (as the clock shows it, a blank tens
    digit as a space), then for one more frame."""
    browser.wait(f"{LABEL} === {text!r}", what=f"the page to say {text!r}")
    browser.eval("new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)))")


LAYOUTS = [(1, (9, 7, 5)), (2, (13, 5, 9)), (3, (23, 59, 58)), (1, (12, 0, 30))]


def check_layouts(ratio, scale, layouts=LAYOUTS):
    """At device pixel ratio `ratio` the sprites are scaled by the whole factor `scale`, on a screen
    wide enough for every layout at that factor."""
    server = w.Server()
    browser = w.Browser(width=1800, height=900, scale=ratio,
                        screen=f"{round(2560 * ratio)}x{round(1440 * ratio)} devicePixelRatio={ratio}")
    cell = 32 * scale
    try:
        for mode, (h, m, s) in layouts:
            browser.open(server, f"?mode={mode}&step=0", clock=w.utc_ms(h, m, s))
            want = w.clock_text(mode, h, m, s)
            shows(browser, want)
            if browser.eval("poromeki.scale") != scale:
                w.fail(f"ratio {ratio}: the sprites are scaled by {browser.eval('poromeki.scale')}")
            png = browser.screenshot(os.path.join(TMP, f"mode{mode}-x{ratio}.png"))
            text = w.read_clock(png, cell)
            if text != want:
                w.fail(f"ratio {ratio}, layout {mode}: the screenshot reads {text!r}, not {want!r}")
            print(f"ratio {ratio}, layout {mode}: {text!r} in sharp {cell}-pixel cells")
    finally:
        browser.close()
        server.close()


def check_resize_hour_and_hiding():
    server = w.Server()
    browser = w.Browser(width=1800, height=900)
    try:
        # The timer period is the interval's: ticks come 700 ms apart at interval 7.
        browser.open(server, "?mode=2&step=0&interval=7", clock=w.utc_ms(10, 0, 0))
        if browser.eval("poromeki.period") != 700:
            w.fail(f"interval 7 gives a period of {browser.eval('poromeki.period')} ms")
        browser.eval("window.__ticks = []; new MutationObserver(() => __ticks.push(performance.now()))"
                     ".observe(document.getElementById('clock'), {attributeFilter: ['aria-label']})")
        for second in range(1, 4):
            browser.set_clock(w.utc_ms(10, 0, second))
            shows(browser, f"10:00:0{second}")
        gaps = browser.eval("__ticks.slice(1).map((t, i) => t - __ticks[i])")
        if any(g < 650 for g in gaps):
            w.fail(f"ticks came faster than the 700 ms period: {gaps}")

        # A smaller window: the canvas follows it and the clock is drawn again at once.
        before = browser.eval("[clock.width, clock.height]")
        window = browser.call("Browser.getWindowForTarget", targetId=browser.target)["windowId"]
        browser.call("Browser.setWindowBounds", windowId=window, bounds={"width": 1400, "height": 700})
        browser.wait(f"clock.width !== {before[0]}", what="the canvas to follow the window")
        browser.set_clock(w.utc_ms(10, 0, 7))
        shows(browser, "10:00:07")
        text = w.read_clock(browser.screenshot(os.path.join(TMP, "resized.png")), 32)
        if text != "10:00:07":
            w.fail(f"after the resize the screenshot reads {text!r}")
        print(f"resized: canvas {before} -> {browser.eval('[clock.width, clock.height]')}, reads {text!r}")

        # A new device pixel ratio (a zoom, another screen): 64-pixel cells, drawn again at once.
        browser.call("Emulation.setDeviceMetricsOverride", width=0, height=0, deviceScaleFactor=2, mobile=False)
        browser.wait("poromeki.scale === 2", what="the sprites to follow the ratio 2")
        browser.set_clock(w.utc_ms(10, 0, 8))
        shows(browser, "10:00:08")
        text = w.read_clock(browser.screenshot(os.path.join(TMP, "ratio2.png")), 64)
        if text != "10:00:08":
            w.fail(f"at the new ratio 2 the screenshot reads {text!r}")
        browser.call("Emulation.clearDeviceMetricsOverride")
        browser.wait("poromeki.scale === 1", what="the sprites to follow the ratio 1 again")
        print(f"ratio 1 -> 2 on the open page: {text!r} in sharp 64-pixel cells")

        # Across the hour: the dance before, fire after the wrap of the sequence.
        table = w.sprites()
        dance = set(w.SPRITE_NAMES[:10])
        fire = set(w.SPRITE_NAMES[10:])
        seen = {"before": set(), "after": set()}
        for phase, (h, m, s) in [("before", (13, 59, 59)), ("after", (14, 0, 0))]:
            browser.set_clock(w.utc_ms(h, m, s))
            deadline = time.time() + 30
            want = w.clock_text(2, h, m, s)
            while time.time() < deadline and len(seen[phase] & (fire if phase == "after" else dance)) < 2:
                shows(browser, want)
                png = browser.screenshot(os.path.join(TMP, f"{phase}.png"))
                text = w.read_clock(png, 32)
                if text != want:
                    w.fail(f"{phase} the hour the screenshot reads {text!r}, not {want!r}")
                _, _, rows = w.decode_png(png)
                seen[phase].add(w.first_lit_sprite(rows, 0, 0, 32, table))
            print(f"{phase} the hour: {sorted(map(str, seen[phase]))}")
        if seen["before"] - dance or not seen["after"] & fire:
            w.fail(f"frames before the hour {seen['before']}, after it {seen['after']}: no fire after")

        # Hidden behind another tab, the page draws nothing (a browser would still run a hidden
        # page's timer once a second); shown again, it catches up at once.
        tab = browser.call("Target.createTarget", url="about:blank", newWindow=False)["targetId"]
        browser.wait("document.visibilityState === 'hidden'", what="the page to be hidden")
        browser.set_clock(w.utc_ms(15, 30, 0))
        time.sleep(2.5)
        if browser.eval(LABEL) == "15:30:00":
            w.fail("a hidden page went on ticking")
        browser.call("Target.closeTarget", targetId=tab)
        browser.call("Page.bringToFront")
        browser.wait("document.visibilityState === 'visible'", what="the page to be shown again")
        if browser.eval(LABEL) != "15:30:00":
            w.fail("a page shown again did not catch up at once")
        shows(browser, "15:30:00")
        if w.read_clock(browser.screenshot(os.path.join(TMP, "shown.png")), 32) != "15:30:00":
            w.fail("a page shown again does not show the time")
        print("hidden: no ticks; shown: the time at once")
    finally:
        browser.close()
        server.close()


def check_motion():
    """At the defaults' step 1 the hours-and-minutes clock bounces off the left edge and moves
    right a whole cell a tick, read wherever it is."""
    server = w.Server()
    browser = w.Browser(width=1800, height=900)
    try:
        browser.open(server, "?mode=3", clock=w.utc_ms(7, 45, 0))
        places = []
        for minute in range(46, 50):
            browser.set_clock(w.utc_ms(7, minute, 0))
            shows(browser, f" 7:{minute}")
            png = browser.screenshot(os.path.join(TMP, f"motion{minute}.png"))
            found = w.find_clock(png, 32)
            if found[0] != f" 7:{minute}":
                w.fail(f"the moving clock reads {found[0]!r}, not ' 7:{minute}'")
            places.append(found[1:])
        steps = [b[0] - a[0] for a, b in zip(places, places[1:])]
        # The reader finds the first origin at which the clock reads: a few pixels off the cells'
        # own, as the sprites' blank edges differ from frame to frame.
        if any(d < 26 or abs(d - 32 * round(d / 32)) > 6 for d in steps):
            w.fail(f"the clock moved by {steps} pixels, not whole cells to the right ({places})")
        print(f"motion: the clock moves right by {steps} pixels between screenshots")
    finally:
        browser.close()
        server.close()


def check_reduced_motion():
    """With less motion asked for, the clock stands, as with the step 0."""
    server = w.Server()
    browser = w.Browser(width=1800, height=900)
    try:
        browser.call("Emulation.setEmulatedMedia", features=[{"name": "prefers-reduced-motion", "value": "reduce"}])
        browser.open(server, "?mode=2", clock=w.utc_ms(8, 30, 0))  # the default step 1 in the file
        for second in range(1, 5):
            browser.set_clock(w.utc_ms(8, 30, second))
            shows(browser, f" 8:30:0{second}")
        text = w.read_clock(browser.screenshot(os.path.join(TMP, "reduced.png")), 32)
        if text != " 8:30:04":
            w.fail(f"with reduced motion, after 5 ticks the clock reads {text!r} at its start")
        print(f"reduced motion: the clock stands at its start after 5 ticks: {text!r}")
    finally:
        browser.close()
        server.close()


def main():
    check_layouts(1, 1)
    check_layouts(2, 2)
    check_layouts(1.5, 2, LAYOUTS[1:2])  # 150 %: the nearest whole factor, halves upwards
    check_layouts(1.25, 1, LAYOUTS[1:2])
    check_resize_hour_and_hiding()
    check_motion()
    check_reduced_motion()
    print("web_clock: passed")


w.run(main)
