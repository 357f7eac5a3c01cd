"""The figures of bench/web_cpu.sh: each page in a headless browser of its own, served from
127.0.0.1, in the same run: an empty page, a minimal canvas clock that draws its text twice a
second (the page's tick rate at the defaults), and the page. Chromium (software rendering): its
renderer and GPU processes' CPU read from /proc over the same number of seconds, their memory and
the page's JavaScript heap. Firefox ESR: the CPU of all its processes."""
import os
import re
import shutil
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import engines  # noqa: E402
import webtest as w  # noqa: E402

# The minimal clock: the time as text on a black canvas, drawn afresh twice a second.
MINIMAL_PAGE = ("<!doctype html><title>minimal clock</title><body style='margin:0;background:#000'>"
                "<canvas id='c'></canvas><script src='clock.js'></script>")
MINIMAL_SCRIPT = """const canvas = document.getElementById('c');
canvas.width = innerWidth; canvas.height = 400;
const context = canvas.getContext('2d', { alpha: false });
function draw() {
  context.fillStyle = '#000'; context.fillRect(0, 0, canvas.width, canvas.height);
  context.fillStyle = '#fc0'; context.font = '160px monospace';
  context.fillText(new Date().toLocaleTimeString(), 20, 240);
}
draw();
setInterval(draw, 500);
"""

HZ = os.sysconf("SC_CLK_TCK")


def children(pid):
    """The browser's processes below it, with the kind Chromium gives each (--type=...)."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = open(f"/proc/{entry}/stat").read()
            cmd = open(f"/proc/{entry}/cmdline", "rb").read()
        except OSError:
            continue
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        kind = re.search(rb"--type=([a-z-]+)", cmd)  # Chromium may rewrite its command line
        kind = kind.group(1).decode() if kind else "browser"
        found[int(entry)] = (ppid, kind)
    out, todo = {}, [pid]
    while todo:
        parent = todo.pop()
        for p, (pp, kind) in found.items():
            if pp == parent and p not in out:
                out[p] = kind
                todo.append(p)
    return out


def ticks(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def pss_kb(pid):
    try:
        for line in open(f"/proc/{pid}/smaps_rollup"):
            if line.startswith("Pss:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


def measure(label, directory, query, seconds):
    server = w.Server(directory)
    browser = w.Browser(width=1280, height=800)
    try:
        browser.call("Page.navigate", url=server.url(query))
        browser.wait("document.readyState === 'complete'")
        time.sleep(5)  # past the start
        procs = {p: k for p, k in children(browser.process.pid).items() if k in ("renderer", "gpu-process")}
        before = {p: ticks(p) for p in procs}
        start = time.time()
        time.sleep(seconds)
        elapsed = time.time() - start
        used = {k: 0 for k in ("renderer", "gpu-process")}
        for p, k in procs.items():
            used[k] += ticks(p) - before[p]
        memory = sum(pss_kb(p) for p, k in procs.items() if k == "renderer")
        metrics = {m["name"]: m["value"] for m in browser.call("Performance.getMetrics")["metrics"]} \
            if browser.call("Performance.enable") is not None else {}
        heap = metrics.get("JSHeapUsedSize", 0) / 1024
        cpu = {k: 100.0 * v / HZ / elapsed for k, v in used.items()}
        return label, cpu["renderer"], cpu["gpu-process"], memory, heap
    finally:
        browser.close()
        server.close()


def measure_firefox(label, directory, query, seconds):
    server = w.Server(directory)
    browser = engines.Firefox(width=1280, height=800)
    try:
        browser.call("browsingContext.navigate", context=browser.context, url=server.url(query), wait="complete")
        time.sleep(10)  # past the start (and a new profile's own work)
        procs = [browser.process.pid, *children(browser.process.pid)]

        def used():
            total = 0
            for p in procs:
                try:
                    total += ticks(p)
                except OSError:
                    pass
            return total
        before, start = used(), time.time()
        time.sleep(seconds)
        return label, 100.0 * (used() - before) / HZ / (time.time() - start)
    finally:
        browser.close()
        server.close()


def main():
    seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 60
    site = w.SITE
    tmp = tempfile.mkdtemp(prefix="poromeki-web-bench-")
    try:
        empty = os.path.join(tmp, "empty")
        os.makedirs(empty)
        with open(os.path.join(empty, "index.html"), "w") as f:
            f.write("<!doctype html><title>empty</title><body style='background:#000'>")
        minimal = os.path.join(tmp, "minimal")
        os.makedirs(minimal)
        with open(os.path.join(minimal, "index.html"), "w") as f:
            f.write(MINIMAL_PAGE)
        with open(os.path.join(minimal, "clock.js"), "w") as f:
            f.write(MINIMAL_SCRIPT)
        pages = [("empty page", empty), ("minimal canvas clock, its text twice a second", minimal),
                 ("poromeki page, defaults", site)]
        rows = [measure(label, directory, "", seconds) for label, directory in pages]
        firefox = [measure_firefox(label, directory, "", seconds) for label, directory in pages] \
            if shutil.which("firefox-esr") else []
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print(f"Chromium {os.popen('chromium --version 2>/dev/null').read().split()[1]}, headless, "
          f"--disable-gpu (software rendering), 1280x800, {seconds:.0f} s each")
    print("| page | renderer CPU | GPU process CPU | renderer processes' memory (PSS) | JS heap used |")
    print("|---|---|---|---|---|")
    for label, renderer, gpu, memory, heap in rows:
        print(f"| {label} | {renderer:.2f} % | {gpu:.2f} % | {memory / 1024:.1f} MB | {heap:.0f} KB |")
    if firefox:
        print()
        print(f"{os.popen('firefox-esr --version 2>/dev/null').read().strip()}, headless, 1280x800, "
              f"{seconds:.0f} s each, all its processes")
        print("| page | CPU |")
        print("|---|---|")
        for label, cpu in firefox:
            print(f"| {label} | {cpu:.2f} % |")


main()
