"""The main command's output check: a complete output passes; each fault it
is there to catch (a value that is not finite, a run cut short, a missing
column, a blank or broken picture, a summary line missing) is named."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import plot_results

HERE = os.path.dirname(os.path.abspath(__file__))
SUMMARY = """zelimport: simulated 0 to 2 s
simulated time: 0 to 2 s, 3 rows
state of charge: 89.000 to 90.000 %
cell temperature: 25.000 to 25.100 degC
coolant temperature: 25.000 to 25.000 degC
module power: 10.0 to 20.0 W
speed: 100 simulated seconds per wall second (0.0 s of wall time)
Results written to out/ (Morvellan.csv, Morvellan.png, Morvellan.log).
"""


def picture(path, blank=False):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    fig, ax = plt.subplots(figsize=(1, 1))
    if blank:
        ax.set_axis_off()
    else:
        ax.plot([0, 1], [0, 1])
    fig.savefig(path, dpi=20)
    plt.close(fig)


class MainRunCheckTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.out = os.path.join(self.dir, "out")
        os.mkdir(self.out)
        self.cols = plot_results.columns()
        self.write_csv([[t] + [1.5] * (len(self.cols) - 1) for t in (0, 1, 2)])
        picture(os.path.join(self.out, "Morvellan.png"))
        open(os.path.join(self.out, "Morvellan.log"), "w").close()
        self.summary = os.path.join(self.dir, "summary.txt")
        with open(self.summary, "w") as f:
            f.write(SUMMARY)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def write_csv(self, rows, cols=None):
        cols = cols or self.cols
        with open(os.path.join(self.out, "Morvellan.csv"), "w") as f:
            f.write(",".join(cols) + "\n")
            for r in rows:
                f.write(",".join(str(v) for v in r) + "\n")

    def run_check(self, end="2"):
        return subprocess.run([sys.executable, os.path.join(HERE, "check_main_run.py"), self.out, self.summary, end],
                              capture_output=True, text=True)

    def test_complete_output_passes(self):
        r = self.run_check()
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("ends at 2 s", r.stdout)

    def test_each_fault_is_named(self):
        n = len(self.cols)

        def nan_value():
            self.write_csv([[0] + [1.0] * (n - 1), [1] + [float("nan")] + [1.0] * (n - 2), [2] + [1.0] * (n - 1)])

        def cut_short():
            self.write_csv([[t] + [1.0] * (n - 1) for t in (0, 1)])

        def missing_column():
            self.write_csv([[t] + [1.0] * (n - 2) for t in (0, 1, 2)], [c for c in self.cols if c != "SIGFXA01_1.u"])

        def blank_picture():
            picture(os.path.join(self.out, "Morvellan.png"), blank=True)

        def broken_picture():
            with open(os.path.join(self.out, "Morvellan.png"), "wb") as f:
                f.write(b"\x89PNG\r\n")

        def no_speed_line():
            with open(self.summary, "w") as f:
                f.write(SUMMARY.replace("speed:", "rate:"))

        def no_log():
            os.remove(os.path.join(self.out, "Morvellan.log"))

        cases = [(nan_value, "not finite (I)"), (cut_short, "last row is at 1 s"),
                 (missing_column, "columns missing: SIGFXA01_1.u"), (blank_picture, "blank picture"),
                 (broken_picture, "not a PNG file"), (no_speed_line, "no line starting with 'speed:'"),
                 (no_log, "Morvellan.log: missing")]
        for spoil, message in cases:
            with self.subTest(spoil.__name__):
                self.tearDown()
                self.setUp()
                spoil()
                r = self.run_check()
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(message, r.stderr)


if __name__ == "__main__":
    unittest.main()
