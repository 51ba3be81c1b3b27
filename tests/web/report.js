// Loaded by the page with ?report=play or ?report=reload (the web.browser test): posts what the
// page did to the test's server. play: a screenshot three seconds into the bot's first run and,
// once the bot has finished its first level, the frame times, the sound's state, the stored level
// and every error; reload: the stored level and the errors of a fresh start on the same profile.
(function () {
  const phase = new URLSearchParams(location.search).get("report");
  const started = performance.now();
  const post = function (name, body) {
    return fetch("/report/" + name, { method: "POST", body: body });
  };
  const storedLevel = function () { return Module.ccall("aisle_store_int", "number", ["string"], ["LevelNo"]); };
  const summary = function (extra) {
    const s = Object.assign({
      phase: phase,
      errors: window.aisleErrors,
      firstFrameMs: Module.aisleFirstFrameMs || -1,
      secondsOnPage: (performance.now() - started) / 1000,
      sound: Module.aisleSoundState ? Module.aisleSoundState() : "none",
      stats: Module.aisleStats || null,
    }, extra);
    return JSON.stringify(s, null, 1);
  };
  let runningSince = -1, shotTaken = false, runStats = null, done = false;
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
    if (!shotTaken && runningSince >= 0 && now - runningSince > 3000) {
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
      };
      shotTaken = true;
    }
    // The pace of a level: the last ten seconds of frames before the first level's end.
    if (stats.running) runStats = stats;
    if (stats.levels >= 2 && storedLevel() >= 2) {
      // The level's end was stored at once; a moment later its copy in IndexedDB is done.
      setTimeout(function () { finish({ levelNo: storedLevel(), runStats: runStats }); }, 1500);
    }
  };
  setTimeout(function () { finish({ timedOut: true, levelNo: typeof Module.ccall === "function" ? storedLevel() : -1 }); },
             phase === "reload" ? 30000 : 150000);
})();
