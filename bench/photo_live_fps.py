#!/usr/bin/python3
"""Slider-to-preview frame rate of the photo studio's live adjustments, measured in the real
program under Xvfb (the end-to-end harness of tests/e2e): a 1400 × 933 photograph, the temperature
slider moved 40 times, each move waited for until the picture on screen is recomputed from the
base. Run by hand after building:
    VELMARIX_SUITE_BIN=build/src/desktop/velmarix-suite VONE_FRONTEND_DIST=build/frontend/dist \\
        /usr/bin/python3 bench/photo_live_fps.py
"""
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests" / "e2e"))
import conftest  # noqa: E402
import test_photo_studio as photo  # noqa: E402

MOVES = 40
MEASURE = """
const done = arguments[arguments.length - 1];
const slider = document.getElementById(arguments[0]);
const moves = arguments[1];
const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
(async () => {
  const start = performance.now();
  for (let k = 1; k <= moves; k += 1) {
    slider.value = String(k % 2 ? 30 : -30);
    slider.dispatchEvent(new Event('input'));
    await frame();   // the adjustment runs in this frame
    await frame();   // and the composed picture is on screen in the next
  }
  const perMove = (performance.now() - start) / moves;
  const idle = performance.now();
  for (let k = 0; k < moves; k += 1) { await frame(); await frame(); }
  done([perMove, (performance.now() - idle) / moves]);
})();
"""


def main():
    root = Path(tempfile.mkdtemp(prefix="vone-bench-live-"))
    display = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1600x1000x24"], stdout=subprocess.PIPE)
    try:
        number = display.stdout.readline().decode().strip()
        home = conftest.TestHome(root)
        home.write_document("settings", {"langChosen": True})
        picture = home.user_dirs["PICTURES"] / "photo.png"
        subprocess.run(["/usr/bin/convert", "-size", "1400x933", "gradient:#1e3a8a-#f59e0b", "-attenuate", "0.4",
                        "+noise", "Gaussian", str(picture)], check=True, timeout=120)
        app = conftest.App(home, ":" + number)
        app.answers = {"open": [], "save": [], "confirm": []}
        try:
            app.driver.set_window_size(1440, 900)
            photo.start_photos(app)
            photo.open_through_shell(app, picture)
            app.js("document.querySelector('.pv-mode[data-mode=studio]').click()")
            app.driver.set_script_timeout(300)
            for slider in ("pvLTemp", "pvLBlack", "pvLHue"):
                per_move, idle = app.driver.execute_async_script(MEASURE, slider, MOVES)
                compute = photo.state(app)["liveMs"]
                print(f"{slider}: {per_move:.1f} ms per slider move → {1000 / per_move:.1f} previews per second; "
                      f"recomputing the layer and composing: {compute:.1f} ms; two idle frames: {idle:.1f} ms "
                      f"(1400 × 933, canvas filters {'on' if photo.state(app)['filtersWork'] else 'off'})")
                app.js("document.getElementById('pvLiveReset').click()")
        finally:
            app.close()
    finally:
        display.terminate()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
