"""The committed description is what the builder writes from the transcribed facts:
a fact corrected in one place but not the other is caught here."""
import filecmp
import os
import shutil
import tempfile
import unittest

import build_description

DESC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "model", "description")


class RegenerateTest(unittest.TestCase):
    def test_builder_reproduces_the_committed_files(self):
        out = tempfile.mkdtemp()
        try:
            build_description.main(out)
            written = sorted(f for f in os.listdir(out) if f.endswith(".jsonl"))
            committed = sorted(f for f in os.listdir(DESC) if f.endswith(".jsonl"))
            self.assertEqual(written, committed)
            _, differ, errors = filecmp.cmpfiles(out, DESC, written, shallow=False)
            self.assertEqual(differ + errors, [], "regenerate with tools/modelcheck/build_description.py")
        finally:
            shutil.rmtree(out)


if __name__ == "__main__":
    unittest.main()
