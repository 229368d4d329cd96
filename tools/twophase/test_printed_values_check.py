"""The check of printed frozen values: it finds values that a source holds
rounded or in another notation, ignores short numbers, and names a printed
value that no source holds."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = 'print("T 350.0 psat 4614098.0537365378741 rho 0.000584445813986268738 n 12")\n'


class PrintedValuesCheckTest(unittest.TestCase):
    def check(self, source_text):
        with tempfile.TemporaryDirectory() as d:
            script, source = os.path.join(d, "gen.py"), os.path.join(d, "test.cpp")
            with open(script, "w") as f:
                f.write(SCRIPT)
            with open(source, "w") as f:
                f.write(source_text)
            return subprocess.run([sys.executable, os.path.join(HERE, "printed_values_check.py"), script, source],
                                  capture_output=True, text=True)

    def test_rounded_and_other_notations_are_found(self):
        r = self.check("const double a[] = {350.0, 4614098.0537365379, 5.84445813986269e-4};\n")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("all 2 printed values", r.stdout)

    def test_a_changed_value_is_named(self):
        for source in ("{4614098.0537365479, 5.84445813986269e-4}", "{4614098.0537365379, 5.8444581398e-4}"):
            r = self.check(source)
            self.assertEqual(r.returncode, 1, source)
            self.assertIn("none of the sources holds", r.stderr)


if __name__ == "__main__":
    unittest.main()
