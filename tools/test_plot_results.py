"""The plot script refuses a results file that lacks a column it plots,
naming the column, before it draws anything."""
import os
import subprocess
import sys
import tempfile
import unittest

import plot_results

HERE = os.path.dirname(os.path.abspath(__file__))


class MissingColumnTest(unittest.TestCase):
    def run_script(self, header):
        with tempfile.TemporaryDirectory() as d:
            csv = os.path.join(d, "r.csv")
            with open(csv, "w") as f:
                f.write(",".join(header) + "\n" + ",".join("1" for _ in header) + "\n")
            return subprocess.run([sys.executable, os.path.join(HERE, "plot_results.py"), csv,
                                   os.path.join(d, "r.png")], capture_output=True, text=True)

    def test_each_missing_column_is_named(self):
        full = plot_results.columns()
        for missing in ("U3", "ESSBATCA01_5.soc", "THC000_12.t2", "SIGFXA01_1.u"):
            r = self.run_script([c for c in full if c != missing])
            self.assertEqual(r.returncode, 1, r.stderr)
            self.assertIn(f"column {missing} missing", r.stderr)

    def test_a_value_that_is_no_number_is_refused(self):
        with tempfile.TemporaryDirectory() as d:
            csv = os.path.join(d, "r.csv")
            cols = plot_results.columns()
            with open(csv, "w") as f:
                f.write(",".join(cols) + "\n" + ",".join("x" if c == "T" else "1" for c in cols) + "\n")
            r = subprocess.run([sys.executable, os.path.join(HERE, "plot_results.py"), csv, csv + ".png"],
                               capture_output=True, text=True)
            self.assertEqual(r.returncode, 1)
            self.assertIn("column T of", r.stderr)


if __name__ == "__main__":
    unittest.main()
