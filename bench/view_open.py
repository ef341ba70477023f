"""The first opening of every view, in the real program under Xvfb, for two builds side by side (this one
and an earlier one, e.g. before libraries were loaded on demand): one fresh program per run, the builds
alternated, each view opened once in the rail's order, 5 s after the home is ready (as a user's first
click comes) and 1 s apart. The graphics driver keeps the shader programs it compiles in the user's
cache (the end-to-end harness switches that off): each build has its own, filled by a first run that
is not counted, so that a view is not charged with compiling what a user's program compiled once. A view counts as open at the first animation frame after its section is
shown with content. Prints the median per view and build, and the difference. Nothing is asserted.
Usage: python3 bench/view_open.py <scratch folder> <name>=<program>:<front end dist> ... [RUNS=3]"""
import os
import shutil
import statistics
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from webview_bench import Display, conftest  # noqa: E402

READY = "document.documentElement.dataset.voneReady === 'true'"
OPEN = """const done = arguments[arguments.length - 1];
const id = arguments[0];
const start = performance.now();
document.querySelector(`.vone-nav-btn[data-app="${id}"]`).click();
const poll = () => {
  const section = document.getElementById(`view-${id}`);
  if (section && section.classList.contains('active') && section.childElementCount > 0) {
    requestAnimationFrame(() => done(performance.now() - start));
    return;
  }
  if (performance.now() - start > 60000) { done(null); return; }
  setTimeout(poll, 2);
};
poll();"""


def one_run(scratch, display, name, program, dist):
    os.environ["VELMARIX_SUITE_BIN"] = program
    os.environ["VONE_FRONTEND_DIST"] = dist
    root = scratch / "homes" / name
    shutil.rmtree(root, ignore_errors=True)
    home = conftest.TestHome(root)
    home.write_document("settings", {"langChosen": True, "autoCheckUpdates": False})
    harness_environment = home.environment

    def environment(display_name):
        env = harness_environment(display_name)
        env.update({"MESA_SHADER_CACHE_DISABLE": "false", "MESA_SHADER_CACHE_DIR": str(scratch / f"shaders-{name}")})
        return env
    home.environment = environment
    app = conftest.App(home, display.name)
    try:
        app.driver.set_window_size(1440, 900)
        app.driver.set_script_timeout(120)
        app.wait_for(READY, 120)
        time.sleep(5)
        ids = app.js("return [...document.querySelectorAll('.vone-nav-btn[data-app]')]"
                     ".map((b) => b.dataset.app).filter((id) => id !== 'home')")
        times = {}
        for view in ids:
            times[view] = app.driver.execute_async_script(OPEN, view)
            time.sleep(1)
        return times
    finally:
        app.close()


def main():
    scratch = Path(sys.argv[1]).resolve()
    scratch.mkdir(parents=True, exist_ok=True)
    builds = [arg.split("=", 1) for arg in sys.argv[2:]]
    runs = int(os.environ.get("RUNS", "3"))
    display = Display(":95")
    results = {name: {} for name, _ in builds}
    try:
        print(f"load average {os.getloadavg()[0]:.1f}", flush=True)
        for run in range(runs + 1):
            for name, spec in builds:
                program, dist = spec.split(":", 1)
                times = one_run(scratch, display, name, program, dist)
                if run == 0:
                    continue
                for view, ms in times.items():
                    results[name].setdefault(view, []).append(ms)
                print(f"run {run} of {name} done, load average {os.getloadavg()[0]:.1f}", flush=True)
    finally:
        display.close()
    names = [name for name, _ in builds]
    print(f"{'view':<14}" + "".join(f"{name:>14}" for name in names) + ("     difference" if len(names) == 2 else ""))
    views = list(results[names[0]])
    for view in views:
        medians = [statistics.median([v for v in results[name].get(view, []) if v is not None] or [float("nan")])
                   for name in names]
        line = f"{view:<14}" + "".join(f"{m:>11.0f} ms" for m in medians)
        if len(medians) == 2:
            line += f"  {medians[1] - medians[0]:>+9.0f} ms"
        runs_text = "; ".join(f"{name} " + " ".join("—" if v is None else f"{v:.0f}" for v in results[name].get(view, []))
                              for name in names)
        print(f"{line}   ({runs_text})", flush=True)


main()
