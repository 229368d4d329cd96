"""The committed model code is what the generator writes from the description and
the table files, and the generator refuses a description or a table file that is
wrong, naming the file and the record."""
import filecmp
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import generate
import power_profile

HERE = os.path.dirname(os.path.abspath(__file__))
MODEL = os.path.join(generate.ROOT, "model")


def run_generator(*args):
    return subprocess.run([sys.executable, os.path.join(HERE, "generate.py"), *args], capture_output=True,
                          text=True, env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1"))


class RegenerateTest(unittest.TestCase):
    def test_generator_reproduces_the_committed_files(self):
        out = tempfile.mkdtemp()
        try:
            r = run_generator(out)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(sorted(os.listdir(out)), sorted(generate.FILES))
            _, differ, errors = filecmp.cmpfiles(out, MODEL, list(generate.FILES), shallow=False)
            self.assertEqual(differ + errors, [], "regenerate with tools/modelgen/generate.py")
        finally:
            shutil.rmtree(out)

    def test_power_profile_script_reproduces_the_committed_table(self):
        out = tempfile.mkdtemp()
        try:
            path = os.path.join(out, "p.data")
            self.assertEqual(power_profile.main(["power_profile.py", path]), 0)
            self.assertTrue(filecmp.cmp(path, os.path.join(MODEL, "data", "module_power.data"), shallow=False))
        finally:
            shutil.rmtree(out)


class RefusalTest(unittest.TestCase):
    """Spoiled copies of the inputs: each run must fail and name what is wrong."""

    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.desc = os.path.join(self.dir, "description")
        self.data = os.path.join(self.dir, "data")
        shutil.copytree(os.path.join(MODEL, "description"), self.desc)
        shutil.copytree(os.path.join(MODEL, "data"), self.data)
        # The units file is named relative to model/data.
        with open(os.path.join(self.data, "tables.jsonl")) as f:
            rows = [json.loads(l) for l in f]
        for r in rows:
            if r["kind"] == "lines":
                r["file"] = os.path.join(generate.ROOT, "data", "units", "ZEL.units")
        with open(os.path.join(self.data, "tables.jsonl"), "w") as f:
            f.write("".join(json.dumps(r) + "\n" for r in rows))

    def tearDown(self):
        shutil.rmtree(self.dir)

    def refused(self):
        with self.assertRaises(generate.GenerationError) as e:
            generate.generate(os.path.join(self.dir, "out"), self.desc, self.data)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "out")))
        return str(e.exception)

    def test_the_unspoiled_copies_generate(self):
        generate.generate(os.path.join(self.dir, "out"), self.desc, self.data)
        self.assertTrue(filecmp.cmp(os.path.join(self.dir, "out", "model_values.cpp"),
                                    os.path.join(MODEL, "model_values.cpp"), shallow=False))

    def test_description_that_fails_the_check(self):
        path = os.path.join(self.desc, "parameters.jsonl")
        with open(path) as f:
            rows = [json.loads(l) for l in f]
        rows[89]["kind"] = 0     # a real parameter turned integer: the counts by kind break
        with open(path, "w") as f:
            f.write("".join(json.dumps(r) + "\n" for r in rows))
        msg = self.refused()
        self.assertIn(self.desc, msg)
        self.assertIn("FAIL", msg)

    def test_table_files_with_a_wrong_count(self):
        cases = [   # (file, edit of its text, words the message must hold)
            ("Bcal.data", lambda t: t.rstrip("\n").rsplit("\n", 1)[0] + "\n", ["Bcal.data", "table 5", "3 points"]),
            ("pure_aluminum.data", lambda t: t + "1\n", ["pure_aluminum.data", "table 2", "13 values"]),
            ("NMCCHE40_OCV.data", lambda t: t.replace("\n51 3\n", "\n50 3\n"), ["table 1", "[50, 3]"]),
            ("NMCCHE40_OCV.data", lambda t: t + "4.2\n", ["table 1", "208 numbers", "207 expected"]),
            ("zcal.data", lambda t: t.replace("0.914", "0.9x4"), ["zcal.data:", "table 7", "'0.9x4'"]),
        ]
        for name, edit, words in cases:
            with self.subTest(name=name, words=words):
                path = os.path.join(self.data, name)
                with open(path) as f:
                    text = f.read()
                with open(path, "w") as f:
                    f.write(edit(text))
                try:
                    msg = self.refused()
                    for w in words:
                        self.assertIn(w, msg)
                finally:
                    with open(path, "w") as f:
                        f.write(text)

    def test_command_exits_non_zero_with_the_message(self):
        with open(os.path.join(self.data, "tables.jsonl")) as f:
            rows = [json.loads(l) for l in f]
        rows[3]["points"] = [7]   # Bcyc holds 6 points
        with open(os.path.join(self.data, "tables.jsonl"), "w") as f:
            f.write("".join(json.dumps(r) + "\n" for r in rows))
        code = ("import sys; sys.path.insert(0, %r); import generate; "
                "sys.exit(generate.main(['generate.py', %r, %r, %r]))") % (HERE, os.path.join(self.dir, "out"),
                                                                          self.desc, self.data)
        r = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
        self.assertEqual(r.returncode, 1)
        self.assertIn("Bcyc.data: table 4: 6 points, 7 expected", r.stderr)


if __name__ == "__main__":
    unittest.main()
