#!/usr/bin/env python3
"""The page in one browser engine (chromium, firefox or webkit, the first argument), the same
checks in each: the clock read back cell by cell from screenshots in the three layouts at device
pixel ratio 1 and 2, against what the page's text alternative says it shows; the about links'
texts and targets; a 40,000-character value in the address and pasted into a field (the range
message, and the page goes on); ?mode=12 and unknown or repeated keys refused by name; the
settings saved and read back after a reload (the desktops' monitor choice too); step 0 saved while
the clock slides puts it at its origin (0, 0); no violation of the page's policy; imports of a picture, random bytes and an empty file refused with a message and
nothing changed, a good one taken and said so."""
import base64
import os
import re
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import engines  # noqa: E402
import webtest as w  # noqa: E402

ENGINE = sys.argv[1] if len(sys.argv) > 1 else "chromium"
TMP = tempfile.mkdtemp(prefix=f"poromeki-web-{ENGINE}-")
LABEL = "document.getElementById('clock').getAttribute('aria-label')"
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def expect(what, got, want):
    if got != want:
        w.fail(f"{ENGINE}: {what}: {got!r}, not {want!r}")


def messages(browser, where="messages"):
    return browser.eval(f"[...document.getElementById('{where}').querySelectorAll('p')].map((p) => p.textContent)")


def frame(browser):
    browser.eval("new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(() => ok(true))))")


def read_shown(browser, cell, name, x=0, y=0):
    """(what the screenshot reads, what the page says it shows), from a screenshot taken between
    two ticks that said the same."""
    for attempt in range(5):
        before = browser.eval(LABEL)
        frame(browser)
        png = browser.screenshot(os.path.join(TMP, f"{name}.png"))
        if browser.eval(LABEL) == before:
            return w.read_clock(png, cell, x, y), before
    w.fail(f"{ENGINE}: the clock ticked during every screenshot")


def check_clock(ratio):
    server = w.Server()
    browser = engines.ENGINES[ENGINE](width=1800, height=900, ratio=ratio)
    try:
        for mode in (1, 2, 3):
            browser.open(server, f"?mode={mode}&step=0&interval=100")
            expect(f"the address's messages for layout {mode} at ratio {ratio}", messages(browser, "address"), [])
            expect(f"the sprites' factor at ratio {ratio}", browser.eval("poromeki.scale"), ratio)
            text, said = read_shown(browser, 32 * ratio, f"mode{mode}-x{ratio}")
            expect(f"ratio {ratio}, layout {mode}: the screenshot against the text alternative", text, said)
            now = time.gmtime()
            if mode != 1 and int(said.split(":")[0]) not in (now.tm_hour, (now.tm_hour + 23) % 24):
                w.fail(f"{ENGINE}: the clock says {said!r} at {now.tm_hour}:{now.tm_min} UTC")
            print(f"{ENGINE}, ratio {ratio}, layout {mode}: {text!r} in sharp {32 * ratio}-pixel cells")
    finally:
        browser.close()
        server.close()


def form(browser):
    return browser.eval("""(() => ({
      layout: Number(document.querySelector('input[name=layout]:checked').value),
      interval: document.getElementById('interval').value, step: document.getElementById('step').value,
      bgm: document.getElementById('bgm').checked, fire: document.getElementById('fire').checked,
      idle: document.getElementById('idle').checked, minutes: document.getElementById('idle-minutes').value,
      monitors: document.querySelector('input[name=monitors]:checked').value }))()""")


def fill(browser, layout, interval, step, bgm, fire, idle=None, monitors=None):
    """Fills the form (the values as a paste leaves them) and presses OK."""
    browser.eval(f"""(() => {{
      const set = (id, value) => {{ const e = document.getElementById(id); e.value = value;
        e.dispatchEvent(new Event('input', {{bubbles: true}})); }};
      document.querySelector("input[name=layout][value='{layout}']").click();
      if ({str(monitors is not None).lower()}) document.querySelector("input[name=monitors][value='{monitors}']").click();
      set('interval', {str(interval)!r}); set('step', {str(step)!r});
      for (const [id, want] of [['bgm', {str(bgm).lower()}], ['fire', {str(fire).lower()}]]) {{
        if (document.getElementById(id).checked !== want) document.getElementById(id).click(); }}
      if ({str(idle is not None).lower()}) {{
        if (!document.getElementById('idle').checked) document.getElementById('idle').click();
        set('idle-minutes', {str(idle)!r}); }}
      document.getElementById('p-ok').click();
      return true; }})()""")


def import_bytes(browser, data, name="settings.ini"):
    """Imports a file of these bytes through the page's file field, as a chosen file."""
    encoded = base64.b64encode(data).decode()
    browser.eval(f"""(() => {{
      const bytes = Uint8Array.from(atob('{encoded}'), (c) => c.charCodeAt(0));
      const files = new DataTransfer();
      files.items.add(new File([bytes], {name!r}));
      const field = document.getElementById('import');
      field.files = files.files;
      field.dispatchEvent(new Event('change', {{bubbles: true}}));
      return true; }})()""")
    browser.wait("document.getElementById('import').value === '' && "
                 "document.getElementById('messages').textContent !== ''", what="the import to be read")


def about_texts():
    text = open(os.path.join(ROOT, "src", "settings", "about_texts.h"), encoding="utf-8").read()
    return (re.search(r'POROMEKI_ABOUT_HOME_PAGE "([^"]+)"', text).group(1),
            re.search(r'POROMEKI_ABOUT_MAIL_ADDRESS "([^"]+)"', text).group(1))


def check_page():
    server = w.Server()
    browser = engines.ENGINES[ENGINE](width=1400, height=900)
    try:
        browser.open(server)
        home, mail = about_texts()
        expect("the about links", browser.eval(
            "['home', 'mail'].map((id) => [document.getElementById(id).textContent, document.getElementById(id).href])"),
            [[home, home], [mail, "mailto:" + mail]])
        print(f"{ENGINE}: the about links show and point to {home} and {mail}")

        # Long values: the range message, and the page goes on.
        long = "9" * 40000
        browser.open(server, "?interval=" + long)
        expect("a 40,000-character interval in the address", messages(browser, "address"),
               ["Not taken from the address: Interval out of range (5 to 100)"])
        expect("the clock's period after it", browser.eval("poromeki.period"), 500)
        browser.open(server, "?mode=" + long)
        expect("a 40,000-character mode", messages(browser, "address"), ["Not taken from the address: mode takes 1, 2 or 3"])
        browser.open(server, "?mode=12")
        expect("?mode=12", messages(browser, "address"), ["Not taken from the address: mode takes 1, 2 or 3"])
        browser.open(server, "?mode=2&mode=1&colour=red")
        expect("a repeated and an unknown key", messages(browser, "address"),
               ["Not taken from the address: mode is given more than once",
                "Not taken from the address: colour is not a setting (mode, interval, step, music, fire)"])
        browser.open(server)
        fill(browser, 1, long, long, True, True)
        expect("40,000 characters pasted into Interval and Step", messages(browser),
               ["Interval out of range (5 to 100)", "Step out of range (0 to 5)"])
        expect("the form after them", form(browser)["interval"], "5")
        print(f"{ENGINE}: 40,000-character values get the range messages; ?mode=12 and odd keys refused")

        # Saved, and read back after a reload.
        expect("the monitor choices", browser.eval(
            "[1, 2, 3].map((n) => document.getElementById('t-monitors-' + n).textContent)"),
            ["One clock across all monitors", "A clock on each monitor", "Main monitor only"])
        fill(browser, 2, 30, 3, False, True, idle=15, monitors=3)
        expect("messages after a good OK", messages(browser), ["Saved."])
        browser.open(server)
        saved = {"layout": 2, "interval": "30", "step": "3", "bgm": False, "fire": True, "idle": True, "minutes": "15",
                 "monitors": "3"}
        expect("the form after a reload", form(browser), saved)
        print(f"{ENGINE}: the settings saved and read back")

        # Files that are no settings file: refused, nothing changed, also after a reload.
        png = open(os.path.join(w.SITE, "icons", "poromeki-48.png"), "rb").read()
        for what, data in (("a picture", png), ("random bytes", os.urandom(4096)), ("an empty file", b"")):
            import_bytes(browser, data)
            expect(f"the message for {what}", messages(browser),
                   ["The file holds none of the settings; the settings are unchanged."])
            expect(f"the form after {what}", form(browser), saved)
        browser.open(server)
        expect("the form after a reload", form(browser), saved)
        import_bytes(browser, "[表示間隔]\r\nインターバル(*100msec)=12\r\n[移動距離]\r\n横方向(*32Pixel)=0\r\n".encode("cp932"))
        said = messages(browser)
        if len(said) != 1 or not re.fullmatch(r"Imported: the file gave 2 of the \d+ settings; the others are the defaults\.", said[0]):
            w.fail(f"{ENGINE}: a good import says {said!r}")
        expect("the form after a good import", {k: form(browser)[k] for k in ("layout", "interval", "step", "monitors")},
               {"layout": 1, "interval": "12", "step": "0", "monitors": "1"})
        print(f"{ENGINE}: a picture, random bytes and an empty file refused; a good file taken: {said[0]!r}")

        # Step 0 saved while the clock slides: it stands at its origin, as at a fresh load.
        fill(browser, 2, 5, 1, False, False)
        first = browser.eval(LABEL)
        browser.wait(f"{LABEL} !== {first!r}", what="the clock to slide")
        time.sleep(1.2)  # a few more steps
        fill(browser, 2, 100, 0, False, False)
        text, said = read_shown(browser, 32, "step0")
        expect("step 0 saved mid-slide: the clock at (0, 0)", text, said)
        print(f"{ENGINE}: step 0 saved mid-slide: {text!r} at (0, 0)")

        # After all that, the page's security policy was never violated (where the test can
        # listen from the page's start: not through WebKitWebDriver).
        violations = browser.eval("typeof __violations === 'undefined' ? null : __violations")
        if violations:
            w.fail(f"{ENGINE}: the page's policy was violated: {violations}")
        if violations is not None:
            print(f"{ENGINE}: no violation of the page's security policy")
    finally:
        browser.close()
        server.close()


def main():
    engines.skip_unless_engine(ENGINE)
    check_clock(1)
    check_clock(2)
    check_page()
    print(f"web_engines {ENGINE}: passed")


w.run(main, chromium=ENGINE == "chromium")
