#!/usr/bin/env python3
"""The page's settings: the form saved and read back after a reload, the dialog's rules with the
dialog's messages (English as the Linux window, Japanese as the system's), the desktops' monitor
choice kept in the file, settings in the
address refused by the same rules, the exported settings file byte for byte the one the Windows
dialog writes for the same choices, and hand-made files imported as the desktops read them."""
import os
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webtest as w  # noqa: E402


def windows_file(mode, interval, step, bgm, fire, tune="ポロメキ.mid"):
    """The settings file the Windows dialog writes on OK (tests/dialog/dialog_lib.sh dialog_ini;
    the fresh file of tests/settings/profile_scenarios.cpp)."""
    lines = ["[時刻表示]", f"１２時間表示={mode}", "[表示間隔]", f"インターバル(*100msec)={interval}",
             "[移動距離]", f"横方向(*32Pixel)={step}", "[ＢＧＭ]", f"ＢＧＭあり={bgm}",
             f"ＢＧＭタイトル={tune}", "[ぴもすけの踊り方]", f"毎時００分に火を噴く={fire}"]
    return "".join(line + "\r\n" for line in lines).encode("cp932")


def form(browser):
    return browser.eval("""(() => ({
      layout: Number(document.querySelector('input[name=layout]:checked').value),
      interval: document.getElementById('interval').value, step: document.getElementById('step').value,
      bgm: document.getElementById('bgm').checked, fire: document.getElementById('fire').checked,
      idle: document.getElementById('idle').checked, minutes: document.getElementById('idle-minutes').value }))()""")


def fill(browser, layout, interval, step, bgm, fire, idle=None):
    """Fills the form as a user does, with the keyboard and clicks, and presses OK."""
    browser.click_on(f"input[name=layout][value='{layout}']")
    for field, value in (("interval", interval), ("step", step)):
        browser.eval(f"document.getElementById('{field}').select()")
        browser.click_on(f"#{field}")
        browser.eval(f"document.getElementById('{field}').select()")
        browser.call("Input.insertText", text=str(value))
    for box, want in (("bgm", bgm), ("fire", fire)) + ((("idle", idle is not None),) if idle is not None else ()):
        if browser.eval(f"document.getElementById('{box}').checked") != want:
            browser.click_on(f"#{box}")
    if idle is not None:
        browser.eval("document.getElementById('idle-minutes').select()")
        browser.click_on("#idle-minutes")
        browser.eval("document.getElementById('idle-minutes').select()")
        browser.call("Input.insertText", text=str(idle))
    browser.click_on("#p-ok")


def messages(browser, where="messages"):
    return browser.eval(f"[...document.getElementById('{where}').querySelectorAll('p')].map((p) => p.textContent)")


def export(browser):
    """Clicks the export button; the bytes of the file the browser downloaded."""
    for name in os.listdir(browser.downloads):
        os.remove(os.path.join(browser.downloads, name))
    browser.click_on("#export")
    deadline = time.time() + 20
    while time.time() < deadline:
        names = [n for n in os.listdir(browser.downloads) if not n.endswith(".crdownload")]
        if names:
            if names != ["ポロメキ.ini"]:
                w.fail(f"the export was saved as {names}")
            time.sleep(0.2)
            return open(os.path.join(browser.downloads, names[0]), "rb").read()
        time.sleep(0.1)
    w.fail("no file was downloaded")


def import_file(browser, path):
    node = browser.call("DOM.getDocument")["root"]["nodeId"]
    node = browser.call("DOM.querySelector", nodeId=node, selector="#import")["nodeId"]
    browser.call("DOM.setFileInputFiles", nodeId=node, files=[path])
    browser.wait("document.getElementById('import').value === ''", what="the import to be read")


def expect(what, got, want):
    if got != want:
        w.fail(f"{what}: {got!r}, not {want!r}")


def main():
    server = w.Server()
    browser = w.Browser(width=1400, height=900)
    try:
        browser.open(server)
        expect("a new user's form", form(browser), {"layout": 1, "interval": "5", "step": "1", "bgm": True,
                                                    "fire": True, "idle": False, "minutes": "10"})
        expect("a new user's export", export(browser), windows_file(1, 5, 1, 1, 1))

        # Every setting saved, and read back after a reload.
        fill(browser, 2, 30, 3, False, True, idle=15)
        expect("messages after a good OK", messages(browser), ["Saved."])
        browser.open(server)
        expect("the form after a reload", form(browser), {"layout": 2, "interval": "30", "step": "3", "bgm": False,
                                                         "fire": True, "idle": True, "minutes": "15"})
        expect("the clock's period", browser.eval("poromeki.period"), 3000)
        expect("the export for 2, 30, 3, no music, fire", export(browser), windows_file(2, 30, 3, 0, 1))
        print("saved, reloaded and exported as the Windows dialog writes it")

        # The dialog's rules and messages: interval 4 refused, the old interval kept.
        fill(browser, 3, 4, 2, True, False)
        expect("messages for interval 4 and step 2 in the bouncing layout", messages(browser),
               ["Interval out of range (5 to 100)", "Step out of range (0 to 1)"])
        expect("the file after those rejections", export(browser), windows_file(3, 30, 1, 1, 0))
        fill(browser, 3, 5, 1, True, False, idle=0)
        expect("messages for idle minutes 0", messages(browser), ["Idle time out of range (1 to 1440 minutes)"])
        print("the dialog's rules with its messages")

        # The address: its settings over the file's, checked by the same rules.
        browser.open(server, "?mode=2&interval=5&step=0&music=0")
        expect("the address's settings", browser.eval("[poromeki.period, document.getElementById('address').textContent]"),
               [500, ""])
        browser.open(server, "?interval=1000")
        expect("?interval=1000", messages(browser, "address"), ["Not taken from the address: Interval out of range (5 to 100)"])
        expect("the period with ?interval=1000 refused", browser.eval("poromeki.period"), 500)
        browser.open(server, "?step=9&music=2&mode=4")
        expect("?step=9&music=2&mode=4", messages(browser, "address"),
               ["Not taken from the address: mode takes 1, 2 or 3",
                "Not taken from the address: music takes 0 or 1",
                "Not taken from the address: Step out of range (0 to 1)"])
        expect("the file after those addresses", export(browser), windows_file(3, 5, 1, 1, 0))
        print("the address's settings checked by the same rules")

        # The monitor choice: the desktops' three, one across by default; kept in the file only
        # once chosen otherwise (and then also when chosen back).
        expect("the monitor choices", browser.eval(
            "[document.getElementById('t-monitors').textContent, ...[1, 2, 3].map((n) => "
            "document.getElementById('t-monitors-' + n).textContent), "
            "document.querySelector('input[name=monitors]:checked').value]"),
            ["Monitors", "One clock across all monitors", "A clock on each monitor", "Main monitor only", "1"])
        before = export(browser)
        for choice in (3, 1):
            browser.click_on(f"input[name=monitors][value='{choice}']")
            browser.click_on("#p-ok")
            expect(f"the file with the monitor choice {choice}", export(browser),
                   before + f"[マルチモニタ]\r\n時計の置き方={choice}\r\n".encode("cp932"))
        browser.click_on("input[name=monitors][value='2']")
        browser.click_on("#p-ok")
        browser.open(server)
        expect("the monitor choice after a reload", browser.eval("document.querySelector('input[name=monitors]:checked').value"), "2")
        print("the monitor choice: one across by default and not written; 3, 1 and 2 kept")

        # Imported files, read as the desktops read them.
        odd = os.path.join(browser.profile, "odd.ini")
        with open(odd, "wb") as f:
            f.write(windows_file(7, 1000, 40, 2, -1, "x.mid").replace(b"\r\n", b"\n"))
        import_file(browser, odd)
        expect("the form for an out-of-range file",
               {k: form(browser)[k] for k in ("layout", "interval", "step", "bgm", "fire")},
               {"layout": 3, "interval": "1000", "step": "40", "bgm": True, "fire": True})
        expect("the clock's period for interval 1000", browser.eval("poromeki.period"), 100000)
        expect("the exported file as imported", export(browser), open(odd, "rb").read())
        browser.click_on("#p-ok")
        expect("messages on OK", messages(browser), ["Interval out of range (5 to 100)", "Step out of range (0 to 1)"])
        expect("the out-of-range file after OK", export(browser),
               windows_file(3, 1000, 1, 1, 1, "x.mid").replace(b"\r\n", b"\n"))

        utf8 = os.path.join(browser.profile, "utf8.ini")
        text = "; 私の設定\r\n[時刻表示]\r\n１２時間表示=2\r\n\r\n[表示間隔]\r\nインターバル(*100msec)=9\r\n"
        with open(utf8, "wb") as f:
            f.write(text.encode("utf-8"))
        import_file(browser, utf8)
        expect("the form for a UTF-8 file", {k: form(browser)[k] for k in ("layout", "interval", "step")},
               {"layout": 2, "interval": "9", "step": "1"})
        browser.click_on("#p-ok")
        want = ("; 私の設定\r\n[時刻表示]\r\n１２時間表示=2\r\n\r\n[表示間隔]\r\nインターバル(*100msec)=9\r\n"
                "[移動距離]\r\n横方向(*32Pixel)=1\r\n[ＢＧＭ]\r\nＢＧＭあり=1\r\nＢＧＭタイトル=ポロメキ.mid\r\n"
                "[ぴもすけの踊り方]\r\n毎時００分に火を噴く=1\r\n").encode("utf-8")
        expect("the UTF-8 file after OK (still UTF-8, its lines kept)", export(browser), want)
        utf16 = os.path.join(browser.profile, "utf16.ini")
        text = "[ＢＧＭ]\r\nＢＧＭあり=0\r\nＢＧＭタイトル=C:\\音楽\\表ソ.mid\r\n"
        with open(utf16, "wb") as f:
            f.write(b"\xff\xfe" + text.encode("utf-16-le"))
        import_file(browser, utf16)
        expect("the form for a UTF-16 file", {k: form(browser)[k] for k in ("layout", "interval", "bgm")},
               {"layout": 1, "interval": "5", "bgm": False})
        fill(browser, 2, 12, 0, False, True)
        want = ("[ＢＧＭ]\r\nＢＧＭあり=0\r\nＢＧＭタイトル=C:\\音楽\\表ソ.mid\r\n[時刻表示]\r\n１２時間表示=2\r\n"
                "[表示間隔]\r\nインターバル(*100msec)=12\r\n[移動距離]\r\n横方向(*32Pixel)=0\r\n"
                "[ぴもすけの踊り方]\r\n毎時００分に火を噴く=1\r\n")
        expect("the UTF-16 file after OK", export(browser), b"\xff\xfe" + want.encode("utf-16-le"))
        # A file larger than the browser's storage takes: used, and the user told it is not kept.
        big = os.path.join(browser.profile, "big.ini")
        with open(big, "wb") as f:
            f.write(windows_file(2, 40, 0, 0, 0) + b"; " + b"x" * 6_000_000 + b"\r\n")
        import_file(browser, big)
        said = messages(browser)
        expect("the message for a 6 MB file", said[:1],
               ["The browser's storage did not take the settings: they last until the page is closed."])
        if len(said) != 2 or not said[1].startswith("Imported: the file gave 6 of the 7 settings"):
            w.fail(f"a good import of a 6 MB file says {said!r}")
        expect("the form for a 6 MB file", {k: form(browser)[k] for k in ("layout", "interval", "step")},
               {"layout": 2, "interval": "40", "step": "0"})
        expect("the period for a 6 MB file", browser.eval("poromeki.period"), 4000)
        print("imported files: out-of-range values kept until OK, UTF-8 and UTF-16 files stay so")
    finally:
        browser.close()

    # In Japanese: the system's own texts and messages; a narrow screen refuses the third layout.
    browser = w.Browser(width=1400, height=900, lang="ja-JP", screen="800x600")
    try:
        browser.open(server, "?mode=3")
        expect("the Japanese caption", browser.eval("document.getElementById('t-caption').textContent"), "ポロメキ設定")
        expect("the Japanese monitor choices", browser.eval(
            "['t-monitors', 't-monitors-1', 't-monitors-2', 't-monitors-3'].map((id) => document.getElementById(id).textContent)"),
            ["マルチモニタ", "全モニタに１つ", "モニタごとに１つ", "メインモニタのみ"])
        expect("?mode=3 on an 800-pixel screen", messages(browser, "address"),
               ["アドレスの指定を使いません: 解像度エラー(1024×768以上)"])
        fill(browser, 1, 4, 6, True, True)
        expect("the Japanese messages", messages(browser),
               ["表示間隔範囲エラー(5～100)", "移動距離（横方向）エラー(0～5)"])
        print("Japanese: the system's texts and messages")
    finally:
        browser.close()
        server.close()
    print("web_settings: passed")


w.run(main)
