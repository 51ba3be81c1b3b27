#!/usr/bin/env python3
"""The web.browser test: the browser build played by the greedy bot in headless Chromium.

  browser_check.py --web BUILD_WEB_DIR --work DIR --checker window_tests [--chromium chromium]

Serves the build, loads index.html?bot=greedy&report=play&speed=4 in headless Chromium on
software GL (the game's clock four times the page's, in fixed steps) and waits for the page's
report (tests/web/report.js): no console errors, frames drawn continuously, sound started, the
bot's first level finished and stored. The screenshot taken three seconds of game time into the
run must show the track, the bride and the HUD (the window screenshot
check judges it). After it the page is turned to landscape and back (its frame given a landscape
viewport's size): the canvas must follow in the device's pixels, the game's screen with it, and
frames go on; then the back button twice: two Escapes for the game, and the page stays. The
loading bar must have filled step by step, never back, and gone with the first frame. Then the
browser is killed and the page loaded again on the same profile, at twice the pixel ratio: the
stored level must have survived and the canvas be drawn at the device's pixels. Prints the
figures: first frame, frames per second and frame time percentiles.
"""
import argparse
import http.server
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import threading
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def serve(root, reports, extras=None):
    """Serves root and the extras (address: file; the test's report.js by default), and writes what
    the page posts to /report/NAME into reports."""
    extras = extras or {"/report.js": os.path.join(HERE, "report.js")}

    class Handler(http.server.SimpleHTTPRequestHandler):
        extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                              **{".wasm": "application/wasm", ".js": "text/javascript"})

        def __init__(self, *a, **k):
            super().__init__(*a, directory=root, **k)

        def translate_path(self, path):
            bare = path.split("?", 1)[0]
            return extras.get(bare) or super().translate_path(path)

        def do_POST(self):
            name = self.path[len("/report/"):]
            if not self.path.startswith("/report/") or "/" in name or name.startswith("."):
                self.send_error(404)
                return
            body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
            with open(os.path.join(reports, name + ".part"), "wb") as f:
                f.write(body)
            os.replace(os.path.join(reports, name + ".part"), os.path.join(reports, name))
            self.send_response(204)
            self.end_headers()

        def log_message(self, *a):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def write_png(path, width, height, rgba_bottom_up):
    # 8-bit RGBA, rows top first, no filtering: what the window's PNG reader takes.
    rows = bytearray()
    stride = width * 4
    for y in range(height - 1, -1, -1):
        rows.append(0)
        rows += rgba_bottom_up[y * stride:(y + 1) * stride]

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(rows), 6)))
        f.write(chunk(b"IEND", b""))


def start_browser(chromium, url, profile, log_path, window=("--window-size=540,960",)):
    """Headless Chromium on SwiftShader's WebGL, sound allowed without a tap, in a session of its own."""
    args = [chromium, "--headless=new", "--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
            "--autoplay-policy=no-user-gesture-required", "--user-data-dir=" + profile, *window,
            "--no-first-run", "--disable-gpu-vsync", "--enable-logging=stderr", "--v=0", url]
    with open(log_path, "ab") as log:
        return subprocess.Popen(args, stdout=log, stderr=log, start_new_session=True)


def kill_browser(browser):
    # Killed, not closed: what was stored must survive a browser that dies.
    try:
        os.killpg(browser.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    browser.wait()


def run_page(chromium, url, profile, reports, wanted, seconds, log_path, window=("--window-size=540,960",)):
    """Loads url until the report `wanted` arrives (or the time is up); then kills the browser."""
    browser = start_browser(chromium, url, profile, log_path, window)
    deadline = time.time() + seconds
    try:
        while time.time() < deadline and not os.path.exists(os.path.join(reports, wanted)):
            if browser.poll() is not None:
                break
            time.sleep(0.25)
    finally:
        kill_browser(browser)
    path = os.path.join(reports, wanted)
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return json.load(f)


def console_errors(log_path):
    # Chromium's own record of the page's console, in case an error came before the page's hooks.
    errors = []
    with open(log_path, "rb") as f:
        for line in f.read().decode("utf-8", "replace").splitlines():
            if ":CONSOLE" in line and ("Uncaught" in line or "GL_INVALID" in line or "WebGL: " in line):
                errors.append(line)
    return errors


def size_problems(phase, step):
    """What is wrong with one record of sizes: the canvas at the device's pixels, the game's screen the canvas."""
    problems = []
    css, ratio, canvas, game = step["css"], step["ratio"], step["canvas"], step["game"]
    want = [round(css[0] * ratio), round(css[1] * ratio)]
    if abs(canvas[0] - want[0]) > 1 or abs(canvas[1] - want[1]) > 1:
        problems.append("%s: the canvas is %dx%d pixels for %.1fx%.1f CSS pixels at a ratio of %g (want %dx%d)" %
                        (phase, canvas[0], canvas[1], css[0], css[1], ratio, want[0], want[1]))
    if game != canvas:
        problems.append("%s: the game lays out on %dx%d, the canvas is %dx%d" % (phase, game[0], game[1], canvas[0],
                                                                             canvas[1]))
    return problems


def page_problems(play):
    """The loading bar, the turns to landscape and back and the back button, as the play report saw them."""
    problems = []
    bar = play["loading"]["progress"]
    if not bar or bar[-1] != 100:
        problems.append("the loading bar did not end full: %s" % bar)
    elif any(b < a for a, b in zip(bar, bar[1:])):
        problems.append("the loading bar ran back: %s" % bar)
    elif not any(0 < p < 100 for p in bar):
        problems.append("the loading bar jumped to full without steps: %s" % bar)
    if play["loading"]["shown"]:
        problems.append("the loading bar still shows over the game")
    checks = play.get("pageChecks") or {}
    if not checks.get("done"):
        return problems + ["the turns and the back button were not tried (the run ended first?)"]
    steps = {s["what"]: s for s in checks["steps"]}
    for name, step in steps.items():
        problems += size_problems(name, step)
    before, landscape, after = steps["before"], steps["landscape"], steps["portrait again"]
    if not (landscape["css"][1] < before["css"][1] and landscape["css"][0] < landscape["css"][1]):
        problems.append("the landscape frame did not give the canvas a landscape height: %s" % landscape["css"])
    if after["canvas"] != before["canvas"]:
        problems.append("back in portrait the canvas is %s, not %s as before" % (after["canvas"], before["canvas"]))
    if not (before["frames"] < landscape["frames"] < after["frames"]):
        problems.append("frames stopped while the page turned: %d, %d, %d" %
                        (before["frames"], landscape["frames"], after["frames"]))
    escapes = checks["escapesAfter"] - checks["escapesBefore"]
    if escapes != 2:
        problems.append("two presses of the back button gave the game %d Escapes" % escapes)
    if not checks.get("stillHere"):
        problems.append("the back button left the page")
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--web", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--checker", required=True)
    parser.add_argument("--chromium", default="chromium")
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    reports = os.path.join(args.work, "reports")
    profile = os.path.join(args.work, "profile")
    os.makedirs(reports)
    log_path = os.path.join(args.work, "chromium.log")
    server = serve(os.path.abspath(args.web), reports)
    base = "http://127.0.0.1:%d/index.html" % server.server_address[1]
    failures = []

    # The game's clock at four times the page's (fixed steps, so the game goes through the same
    # logic): the bot's first level ends in a quarter of the time.
    play = run_page(args.chromium, base + "?bot=greedy&report=play&speed=4", profile, reports, "play.json", 240,
                    log_path)
    if play is None:
        print("web.browser: the page sent no report within 240 s; chromium's log: " + log_path)
        return 1
    print("web.browser: play report: " + json.dumps(play))
    if play.get("timedOut"):
        failures.append("the bot did not finish its first level within the page's time")
    if play["errors"]:
        failures.append("console errors: " + " | ".join(play["errors"][:5]))
    run = play.get("runStats") or play.get("stats") or {}
    frames = (play.get("stats") or {}).get("frames", 0)
    on_page = play["secondsOnPage"]
    # Drawn all along: at least a frame a second on average, even on a loaded machine with software
    # GL (a stopped loop draws none). The pace itself is a figure printed below, not a pass mark.
    if frames < on_page:
        failures.append("only %d frames in %.1f s on the page" % (frames, on_page))
    if play["sound"] != "running":
        failures.append("sound did not start (audio context %s)" % play["sound"])
    if play.get("levelNo", 0) < 2:
        failures.append("the first level's end was not stored (LevelNo %s)" % play.get("levelNo"))
    failures += page_problems(play)

    shots = [n for n in os.listdir(reports) if re.match(r"shot-\d+x\d+\.rgba$", n)]
    if not shots:
        failures.append("no screenshot arrived")
    else:
        w, h = map(int, re.match(r"shot-(\d+)x(\d+)", shots[0]).groups())
        with open(os.path.join(reports, shots[0]), "rb") as f:
            pixels = f.read()
        png = os.path.join(args.work, "shot.png")
        write_png(png, w, h, pixels)
        env = dict(os.environ, AISLE_WINDOW_SCREENSHOT=png, ASAN_OPTIONS="detect_leaks=0")
        checked = subprocess.run([args.checker, "--gtest_filter=WindowScreenshot.*"], env=env,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if checked.returncode != 0:
            failures.append("the screenshot %s does not show the run:\n%s" % (png, checked.stdout[-3000:]))

    # At twice the pixel ratio, in a window half as wide and high, so it draws as many pixels.
    again = run_page(args.chromium, base + "?report=reload", profile, reports, "reload.json", 90, log_path,
                     ["--window-size=270,480", "--force-device-scale-factor=2"])
    if again is None:
        failures.append("the reloaded page sent no report")
    else:
        print("web.browser: reload report: " + json.dumps(again))
        if again["errors"]:
            failures.append("console errors after the reload: " + " | ".join(again["errors"][:5]))
        if again.get("levelNo", 0) < play.get("levelNo", 0) or again.get("levelNo", 0) < 2:
            failures.append("the stored level did not survive the browser's death: %s before, %s after" %
                            (play.get("levelNo"), again.get("levelNo")))
        if not again.get("sizes") or again["sizes"]["ratio"] != 2:
            failures.append("the reloaded page did not run at a pixel ratio of 2: %s" % again.get("sizes"))
        else:
            failures += size_problems("at a pixel ratio of 2", again["sizes"])
    failures += ["chromium: " + e for e in console_errors(log_path)[:5]]

    print("web.browser: first frame %.0f ms after the page began loading; in a level %.1f frames per second, "
          "frame time p50 %.1f ms, p95 %.1f ms, p99 %.1f ms (the game's part p50 %.1f ms, p95 %.1f ms, p99 %.1f ms); "
          "%d frames in %.1f s on the page; WebGL renderer %s" %
          (play.get("firstFrameMs", -1), run.get("fps", 0), run.get("p50", 0), run.get("p95", 0), run.get("p99", 0),
           run.get("work50", 0), run.get("work95", 0), run.get("work99", 0), frames, on_page, run.get("renderer", "?")))
    server.shutdown()
    for f in failures:
        print("web.browser: FAILED: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
