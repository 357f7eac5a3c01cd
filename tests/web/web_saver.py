#!/usr/bin/env python3
"""The page's saver and its tune: a click on the start button (or the S key) goes full screen and
starts the tune, which loops; a key, a click, and a pointer move of 5 pixels end it, a move of 4
does not. The tune decodes to the offline render's length and loudness, and loops without a gap.
Without a gesture (started by itself) the clock covers the page, silent; the page's preview never
plays the tune."""
import array
import math
import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webtest as w  # noqa: E402

STATE = "JSON.stringify([poromeki.saver, !!document.fullscreenElement, !!poromeki.audio])"


def state(browser):
    return browser.eval(STATE)


def start_by_click(browser):
    browser.click_on("#p-start")
    browser.wait("!!document.fullscreenElement && !!poromeki.saver", what="full screen after the click")


def ended(browser, how):
    browser.wait("!poromeki.saver && !document.fullscreenElement", timeout=10, what=f"the saver to end on {how}")
    # Chromium puts the page's scroll position back a moment after it leaves full screen: the
    # next click goes where the page then is.
    browser.wait("new Promise((ok) => { const at = scrollY; setTimeout(() => requestAnimationFrame(() => "
                 "ok(scrollY === at)), 300); })", timeout=10, what="the page to stand still")


def check_saver(browser):
    browser.call("Browser.setPermission", permission={"name": "screen-wake-lock"}, setting="granted")
    start_by_click(browser)
    browser.wait("poromeki.wakeLock === 'held'", what="the screen to be kept awake")
    browser.wait("!!poromeki.audio && poromeki.audio.state === 'running'", what="the tune to play")
    audio = browser.eval("poromeki.audio")
    if not audio["loop"]:
        w.fail(f"the tune does not loop: {audio}")
    # Past the end of the tune it goes on playing.
    end = audio["duration"] + 1.5
    browser.wait(f"poromeki.audio && poromeki.audio.time > {end}", timeout=end + 30, what="the tune's second pass")
    print(f"full screen and the screen kept awake on a click; the tune plays and loops past its "
          f"{audio['duration']:.3f} s")
    browser.key("a", "KeyA", "a")
    ended(browser, "a key")
    browser.wait("poromeki.wakeLock === 'released'", what="the wake lock to be released")
    if browser.eval("!!poromeki.audio"):
        w.fail("the tune plays on after the saver ended")

    # The pointer: 4 pixels along either axis is no move, 5 is.
    for axis, (dx, dy) in (("x", (1, 0)), ("y", (0, 1))):
        x0, y0 = browser.center("#p-start")
        start_by_click(browser)
        browser.mouse("mouseMoved", x0, y0)  # where the saver first sees the pointer
        browser.mouse("mouseMoved", x0 + 4 * dx, y0 + 4 * dy)
        browser.mouse("mouseMoved", x0 - 4 * dx, y0 - 4 * dy)
        browser.pump(0.3)
        if not browser.eval("!!poromeki.saver && !!document.fullscreenElement"):
            w.fail(f"a pointer move of 4 pixels along {axis} ended the saver")
        browser.mouse("mouseMoved", x0 + 5 * dx, y0 + 5 * dy)
        ended(browser, f"a 5-pixel move along {axis}")
    print("a 4-pixel move does not end it; a 5-pixel one does (either axis)")

    # A click on the place of the start button ends it, and does not start it again; nor does
    # the space bar on the focused start button; nor a touch there.
    x, y = browser.center("#p-start")
    start_by_click(browser)
    browser.mouse("mousePressed", x, y, "left", 1)
    browser.mouse("mouseReleased", x, y, "left", 1)
    ended(browser, "a click")
    start_by_click(browser)
    browser.key(" ", "Space", " ")
    ended(browser, "the space bar")
    start_by_click(browser)
    browser.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
    browser.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
    ended(browser, "a touch")
    browser.pump(0.5)
    if browser.eval("!!poromeki.saver"):
        w.fail("the click, key or touch that ended the saver started it again")
    browser.key("s", "KeyS", "s")
    browser.wait("!!poromeki.saver && !!document.fullscreenElement", what="full screen on S")
    browser.key("Escape", "Escape")
    ended(browser, "Escape")
    print("a click, a key, the space bar and a touch end it (none starts it again); S starts it")


def check_keyboard(browser, server):
    """The keyboard alone: Tab reaches the start button first, Enter starts the saver."""
    browser.open(server)
    browser.key("Tab", "Tab")
    focused = browser.eval("document.activeElement.id")
    if focused != "p-start":
        w.fail(f"the first Tab goes to #{focused}, not the start button")
    browser.call("Input.dispatchKeyEvent", type="keyDown", key="Enter", code="Enter", text="\r",
                 windowsVirtualKeyCode=13)
    browser.call("Input.dispatchKeyEvent", type="keyUp", key="Enter", code="Enter", windowsVirtualKeyCode=13)
    browser.wait("!!poromeki.saver && !!document.fullscreenElement", what="full screen on Enter")
    browser.key("Escape", "Escape")
    ended(browser, "Escape")
    print("keyboard alone: Tab to the start button, Enter starts, Escape ends")


def check_tune(browser, pass_raw):
    """The page's tune.ogg decoded by the browser against the offline render's pass."""
    raw = array.array("h")
    with open(pass_raw, "rb") as f:
        raw.frombytes(f.read())
    frames = len(raw) // 2
    rms = math.sqrt(sum(v * v for v in raw[::7]) / len(raw[::7])) / 32768
    got = browser.eval("""(async () => {
      const bytes = await fetch('tune.ogg').then((r) => r.arrayBuffer());
      const context = new OfflineAudioContext(2, 44100, 44100);
      const b = await context.decodeAudioData(bytes);
      let sum = 0, n = 0, seam = 0, steps = [];
      for (let c = 0; c < 2; c++) {
        const d = b.getChannelData(c);
        for (let i = 0; i < d.length; i += 7) { sum += d[i] * d[i]; n++; }
        seam = Math.max(seam, Math.abs(d[0] - d[d.length - 1]));
        for (let i = 1; i < d.length; i += 97) steps.push(Math.abs(d[i] - d[i - 1]));
      }
      steps.sort((a, b) => a - b);
      return { length: b.length, rate: b.sampleRate, rms: Math.sqrt(sum / n), seam,
               step99: steps[Math.floor(steps.length * 0.99)] };
    })()""")
    print(f"offline render: {frames} frames, RMS {20 * math.log10(rms):.2f} dBFS; tune.ogg: {got['length']} frames, "
          f"RMS {20 * math.log10(got['rms']):.2f} dBFS; seam {got['seam']:.4f} (99% of steps below {got['step99']:.4f})")
    if got["rate"] != 44100 or abs(got["length"] - frames) > 44:
        w.fail(f"tune.ogg is {got['length']} frames at {got['rate']} Hz, the render {frames} at 44100")
    if abs(20 * math.log10(got["rms"] / rms)) > 0.5:
        w.fail("tune.ogg is not as loud as the offline render")
    # Looped, the last sample runs on into the first as any two neighbours do: no click, no gap.
    if got["seam"] > got["step99"]:
        w.fail(f"the loop's seam jumps by {got['seam']:.4f}")


def check_without_gesture(server):
    """Started by itself after the idle minutes: the clock covers the page, no full screen, silent."""
    browser = w.Browser(width=1280, height=800)
    try:
        browser.open(server)
        browser.eval("localStorage.setItem('poromeki.idle', '0.02')")  # 1.2 s
        browser.open(server)
        browser.wait("!!poromeki.saver", timeout=20, what="the saver to start by itself")
        got = browser.eval("[poromeki.saver.gesture, !!document.fullscreenElement, !!poromeki.audio, "
                           "getComputedStyle(document.getElementById('stage')).position, "
                           "document.getElementById('idle-note').hidden]")
        if got != [False, False, False, "fixed", False]:
            w.fail(f"started by itself: [gesture, full screen, tune, stage, note hidden] = {got}")
        # The preview (the page's own clock) never plays, before or after a gesture.
        browser.key("x", "KeyX", "x")
        browser.wait("!poromeki.saver", what="the saver to end on a key")
        if browser.eval("!!poromeki.audio"):
            w.fail("the tune plays in the page's preview")
        print("started by itself: covering the page, silent, with the note; ended by a key")
    finally:
        browser.close()


def main():
    server = w.Server()
    browser = w.Browser(width=1280, height=800)
    try:
        browser.open(server)
        if browser.eval("!!poromeki.audio"):
            w.fail("the tune plays before any gesture")
        check_tune(browser, os.path.join(w.WASM_BUILD, "gen", "tune", "pass.raw"))
        check_saver(browser)
        check_keyboard(browser, server)
    finally:
        browser.close()
    check_without_gesture(server)
    server.close()
    print("web_saver: passed")


w.run(main)
