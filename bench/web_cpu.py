"""The figures of bench/web_cpu.sh: each page in a headless Chromium of its own (software
rendering), served from 127.0.0.1, its renderer and GPU processes' CPU read from /proc over the
same number of seconds, their memory, and the page's JavaScript heap."""
import os
import re
import shutil
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import webtest as w  # noqa: E402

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


def main():
    seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 60
    site = w.SITE
    tmp = tempfile.mkdtemp(prefix="poromeki-web-bench-")
    try:
        empty = os.path.join(tmp, "empty")
        os.makedirs(empty)
        with open(os.path.join(empty, "index.html"), "w") as f:
            f.write("<!doctype html><title>empty</title><body style='background:#000'>")
        # The same page, but each tick paints the whole canvas black before the core draws.
        full = os.path.join(tmp, "full")
        shutil.copytree(site, full)
        page = open(os.path.join(full, "page.js")).read()
        marker = "M._web_tick();"
        if marker not in page:
            raise SystemExit("page.js has no tick call to patch")
        page = page.replace(marker, "ctx.fillRect(0, 0, canvas.width, canvas.height); " + marker, 1)
        open(os.path.join(full, "page.js"), "w").write(page)
        rows = [measure("empty page", empty, "", seconds),
                measure("poromeki page, defaults (dirty cells)", site, "", seconds),
                measure("same page, whole canvas redrawn each tick", full, "", seconds)]
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print(f"Chromium {os.popen('chromium --version 2>/dev/null').read().split()[1]}, headless, "
          f"--disable-gpu (software rendering), 1280x800, {seconds:.0f} s each")
    print(f"| page | renderer CPU | GPU process CPU | renderer processes' memory (PSS) | JS heap used |")
    print("|---|---|---|---|---|")
    for label, renderer, gpu, memory, heap in rows:
        print(f"| {label} | {renderer:.2f} % | {gpu:.2f} % | {memory / 1024:.1f} MB | {heap:.0f} KB |")


main()
