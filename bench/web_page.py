#!/usr/bin/env python3
"""The browser build's frame rate and first frame in headless Chromium on software GL.

  bench/web_page.py [--web build/web] [--runs N] [--measure SECONDS] [--window WxH] [--ratio R]
                    [--params '&samples=0'] [--chromium chromium]

Serves the build, loads index.html?bot=greedy in headless Chromium with the flags the web test uses
(SwiftShader's WebGL, no GPU vsync), lets the bot's first level run a few seconds, and then
measures for --measure seconds: the page's own figures (frames per second, frame time percentiles,
the game's part of a frame, draw calls, the scene's and the canvas's size), the processor time
Chromium's processes spent a frame (the GPU process is where SwiftShader draws), and how the page
loaded (wasm arrived, compiled, content in, first frame). The machine's load average is printed
with each run: on a shared machine the frame rate follows it, the processor time a frame much less.
"""
import argparse
import json
import os
import re
import shutil
import sys
import tempfile
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "web"))
import browser_check  # noqa: E402  (the test's server, which takes the reports)

TICK = os.sysconf("SC_CLK_TCK")


def cpu_by_process(session):
    """Processor seconds so far of each Chromium process in the browser's session, by its type."""
    spent = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/stat" % pid) as f:
                stat = f.read()
            fields = stat[stat.rindex(")") + 2:].split()
            if int(fields[3]) != session:
                continue
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                cmd = f.read().decode("utf-8", "replace")
        except (OSError, ValueError):
            continue
        m = re.search(r"--type=([a-z-]+)", cmd)
        kind = m.group(1) if m else "browser"
        spent[kind] = spent.get(kind, 0.0) + (int(fields[11]) + int(fields[12])) / TICK
    return spent


def run_once(args, base, work):
    reports = os.path.join(work, "reports")
    shutil.rmtree(reports, ignore_errors=True)
    os.makedirs(reports)
    url = base + "?bot=greedy&report=bench&measure=%g%s" % (args.measure, args.params)
    if args.warm:
        # The browser running already, as a player's is: a blank page first, then the game's.
        url = base.replace("index.html", "warm.html") + "?" + urllib.parse.quote(url)
    width, height = args.window.split("x")
    shutil.rmtree(os.path.join(work, "profile"), ignore_errors=True)
    browser = browser_check.start_browser(args.chromium, url, os.path.join(work, "profile"),
                                          os.path.join(work, "chromium.log"),
                                          ["--window-size=%s,%s" % (width, height),
                                           "--force-device-scale-factor=%g" % args.ratio])
    start = end = None
    cpu_start = {}
    deadline = time.time() + 60 + args.measure
    try:
        while time.time() < deadline and browser.poll() is None:
            if start is None and os.path.exists(os.path.join(reports, "start.json")):
                cpu_start = cpu_by_process(browser.pid)
                start = json.load(open(os.path.join(reports, "start.json")))
            if os.path.exists(os.path.join(reports, "end.json")):
                cpu_end = cpu_by_process(browser.pid)
                end = json.load(open(os.path.join(reports, "end.json")))
                break
            time.sleep(0.05)
    finally:
        browser_check.kill_browser(browser)
    if start is None or end is None:
        return None
    frames = max(1, end["frames"] - start["frames"])
    cpu = {k: (cpu_end.get(k, 0) - cpu_start.get(k, 0)) * 1000 / frames for k in cpu_end}
    return {"end": end, "frames": frames, "cpu": cpu}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--web", default="build/web")
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--measure", type=float, default=10)
    parser.add_argument("--window", default="540x960")
    parser.add_argument("--ratio", type=float, default=1)
    parser.add_argument("--params", default="")
    parser.add_argument("--chromium", default="chromium")
    parser.add_argument("--warm", action="store_true", help="load the page in a browser started a moment before")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="aisle-web-bench-")
    # The test's server, with this benchmark's page script in the place of the test's.
    server = browser_check.serve(os.path.abspath(args.web), os.path.join(work, "reports"),
                                 {"/report.js": os.path.join(HERE, "web_page.js"),
                                  "/warm.html": os.path.join(HERE, "web_warm.html")})
    base = "http://127.0.0.1:%d/index.html" % server.server_address[1]
    failed = 0
    try:
        for i in range(args.runs):
            load = os.getloadavg()[0]
            r = run_once(args, base, work)
            if r is None:
                print("web_page: run %d: the page sent no figures (log in %s)" % (i + 1, work))
                failed += 1
                continue
            s, t = r["end"]["stats"], r["end"].get("loading") or {}
            cpu = r["cpu"]
            print("web_page: run %d, load %.1f: %.1f fps, frame p50 %.1f p95 %.1f p99 %.1f ms, game's part p50 %.1f "
                  "ms; %d draws, %d indices; canvas %dx%d, scene %s; processor a frame: gpu %.1f ms, renderer %.1f "
                  "ms, browser %.1f ms; first frame %.0f ms (%s)" %
                  (i + 1, load, s["fps"], s["p50"], s["p95"], s["p99"], s["work50"], s.get("draws", -1),
                   s.get("indices", -1), r["end"]["canvas"][0], r["end"]["canvas"][1],
                   "x".join(str(v) for v in s.get("scene", [])) or "?", cpu.get("gpu-process", 0),
                   cpu.get("renderer", 0), cpu.get("browser", 0), s.get("firstFrameMs", -1),
                   ", ".join("%s %.0f" % kv for kv in sorted(t.items(), key=lambda kv: kv[1]))), flush=True)
    finally:
        server.shutdown()
    if not failed:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
