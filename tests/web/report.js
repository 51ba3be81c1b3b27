// Loaded by the page with ?report=play or ?report=reload (the web.browser test): posts what the
// page did to the test's server. play: a screenshot three seconds into the bot's first run, then
// what a rotation to landscape and back and two presses of the back button did, and, once the bot
// has finished its first level, the frame times, the sound's state, the stored level and every
// error; reload: the stored level, the sizes of the canvas and the game's screen, and the errors of
// a fresh start on the same profile. Both say what the loading bar showed.
(function () {
  const params = new URLSearchParams(location.search);
  const phase = params.get("report");
  // With ?speed=N the game's clock runs N times the page's: the screenshot is taken at the same
  // moment of the run in the game's time.
  const speed = Number(params.get("speed")) || 1;
  const started = performance.now();
  const post = function (name, body) {
    return fetch("/report/" + name, { method: "POST", body: body });
  };
  const storedLevel = function () { return Module.ccall("aisle_store_int", "number", ["string"], ["LevelNo"]); };
  // The canvas's size in CSS pixels and in its own, and the screen the game lays out on.
  const sizes = function () {
    const c = Module.canvas, r = c.getBoundingClientRect();
    return {
      css: [r.width, r.height],
      ratio: window.devicePixelRatio,
      canvas: [c.width, c.height],
      game: [Module.ccall("aisle_screen_size", "number", ["number"], [0]),
             Module.ccall("aisle_screen_size", "number", ["number"], [1])],
      frames: Module.ccall("aisle_frames_drawn", "number", [], []),
    };
  };
  const loading = function () {
    return { progress: window.aisleProgress || [],
             shown: getComputedStyle(document.getElementById("loading")).display !== "none" };
  };
  const summary = function (extra) {
    const s = Object.assign({
      phase: phase,
      errors: window.aisleErrors,
      firstFrameMs: Module.aisleFirstFrameMs || -1,
      secondsOnPage: (performance.now() - started) / 1000,
      sound: Module.aisleSoundState ? Module.aisleSoundState() : "none",
      stats: Module.aisleStats || null,
      loading: loading(),
      sizes: typeof Module.ccall === "function" ? sizes() : null,
      pageChecks: pageChecks,
    }, extra);
    return JSON.stringify(s, null, 1);
  };
  let runningSince = -1, shotTaken = false, runStats = null, done = false;
  // A phone turned to landscape and back (the page's frame given a landscape viewport's size, then
  // its own again), then the back button twice: what the page and the game made of each.
  const pageChecks = { steps: [] };
  const wait = function (ms) { return new Promise(function (ok) { setTimeout(ok, ms); }); };
  const checkPage = function () {
    const frame = document.getElementById("frame");
    const note = function (what) { pageChecks.steps.push(Object.assign({ what: what }, sizes())); };
    note("before");
    Object.assign(frame.style, { inset: "auto", left: "0px", top: "0px", width: "960px", height: "540px" });
    return wait(1500).then(function () {
      note("landscape");
      Object.assign(frame.style, { inset: "", left: "", top: "", width: "", height: "" });
      return wait(1500);
    }).then(function () {
      note("portrait again");
      pageChecks.escapesBefore = Module.ccall("aisle_escapes_seen", "number", [], []);
      history.back();
      return wait(800);
    }).then(function () {
      history.back();
      return wait(800);
    }).then(function () {
      pageChecks.escapesAfter = Module.ccall("aisle_escapes_seen", "number", [], []);
      pageChecks.stillHere = location.search.indexOf("report=play") >= 0;
      pageChecks.done = true;
    });
  };
  const finish = function (extra) {
    if (done) return;
    done = true;
    post(phase + ".json", summary(extra));
  };
  // Chromium's log keeps the pace as the page goes, for whoever reads it after a failure.
  setInterval(function () { console.log("aisle stats: " + JSON.stringify(Module.aisleStats || {})); }, 5000);
  const previous = Module.aisleOnStats;
  Module.aisleOnStats = function (stats) {
    if (previous) previous(stats);
    const now = performance.now();
    if (phase === "reload") {
      if (stats.frames >= 120) finish({ levelNo: storedLevel() });
      return;
    }
    if (stats.running && runningSince < 0) runningSince = now;
    if (!stats.running && !shotTaken) runningSince = -1;
    if (!shotTaken && runningSince >= 0 && now - runningSince > 3000 / speed) {
      // The picture just drawn, read before the browser shows it (the canvas keeps none after),
      // rows from the bottom up as GL gives them.
      Module.aisleOnDrawn = function (canvas) {
        Module.aisleOnDrawn = null;
        const gl = canvas.getContext("webgl2");
        const bound = gl.getParameter(gl.READ_FRAMEBUFFER_BINDING);
        gl.bindFramebuffer(gl.READ_FRAMEBUFFER, null);
        const w = gl.drawingBufferWidth, h = gl.drawingBufferHeight;
        const pixels = new Uint8Array(w * h * 4);
        gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
        gl.bindFramebuffer(gl.READ_FRAMEBUFFER, bound);
        post("shot-" + w + "x" + h + ".rgba", pixels);
        checkPage();
      };
      shotTaken = true;
    }
    // The pace of a level: the last ten seconds of frames before the first level's end.
    if (stats.running) runStats = stats;
    if (stats.levels >= 2 && storedLevel() >= 2 && pageChecks.done) {
      // The level's end was stored at once; a moment later its copy in IndexedDB is done.
      setTimeout(function () { finish({ levelNo: storedLevel(), runStats: runStats }); }, 1500);
    }
  };
  setTimeout(function () { finish({ timedOut: true, levelNo: typeof Module.ccall === "function" ? storedLevel() : -1 }); },
             phase === "reload" ? 30000 : 150000);
})();
