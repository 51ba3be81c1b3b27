// Loaded by the page with ?report=bench (bench/web_page.py): once the bot's run has gone on for
// a few seconds it says so (the benchmark then starts counting processor time), and after the
// measured seconds it posts the page's frame figures and how its loading went.
(function () {
  const params = new URLSearchParams(location.search);
  const settle = Number(params.get("settle") || 3) * 1000;
  const measured = Number(params.get("measure") || 10) * 1000;
  const post = function (name, body) { return fetch("/report/" + name, { method: "POST", body: JSON.stringify(body) }); };
  let runningSince = -1, startedAt = -1, done = false;
  const previous = Module.aisleOnStats;
  Module.aisleOnStats = function (stats) {
    if (previous) previous(stats);
    const now = performance.now();
    if (!stats.running) return;
    if (runningSince < 0) runningSince = now;
    if (startedAt < 0 && now - runningSince >= settle) {
      startedAt = now;
      post("start.json", { frames: stats.frames });
    }
    if (!done && startedAt >= 0 && now - startedAt >= measured) {
      done = true;
      post("end.json", {
        frames: stats.frames,
        seconds: (now - startedAt) / 1000,
        stats: stats,
        loading: Module.aisleLoadTimes || null,
        canvas: [Module.canvas.width, Module.canvas.height],
      });
    }
  };
})();
