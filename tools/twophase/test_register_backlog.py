"""The backlog check on a small database and register: its listing and its refusals."""
import contextlib
import io
import os
import tempfile
import unittest

import register_backlog

DATABASE = """\
 {"N2", 2, {C(1,7,11), H(19634,44,53)}, 19634, {1,6}, {1,5,1,2}, {1,5},
 {"R236EA", 2, {{77777,3,21,4,0}, H(3,43,52)}, 3, {5,5}, {4,5,1,13}, {2,4}, {170, M, M}, NO_BOILING},
 {"R22", 1, {H(3,16,14)}, 3, {5,0}, {4,0,1,6}, {1,10}, NO_TRIPLE, NO_BOILING},
 {"XE", 1, {C(1,13,35)}, 1, {5,0}, {4,0,1,6}, {1,10}, NO_TRIPLE, NO_BOILING},
"""

LINES = {
    "mbwr 7": "absent | no MBWR equation",
    "cp 11": "absent | no ideal part",
    "helm 44": "sourced | critical pressure",
    "cp 53": "sourced | cv0",
    "helm 3": "sourced | -",
    "base 0": "given | -",
    "cp 21": "sourced | -",
    "helm 43": "sourced | -",
    "cp 52": "sourced | -",
    "helm 16": "absent | 22-term layout: not the file's only equation",
    "cp 14": "absent | slot 16 absent",
    "mbwr 13": "absent | no MBWR equation",
    "cp 35": "absent | row 13 absent",
}


def register(lines):
    return "\n".join(f"| {k} | f | - | - | {v} |" for k, v in lines.items())


class Backlog(unittest.TestCase):
    def run_on(self, lines):
        with tempfile.TemporaryDirectory() as d:
            db, reg = os.path.join(d, "db.cpp"), os.path.join(d, "REGISTER.md")
            with open(db, "w", encoding="utf-8") as f:
                f.write(DATABASE)
            with open(reg, "w", encoding="utf-8") as f:
                f.write(register(lines))
            out, err = io.StringIO(), io.StringIO()
            with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
                rc = register_backlog.main(["register_backlog.py", db, reg])
            return rc, out.getvalue(), err.getvalue()

    def test_lists_tier1_with_reasons_and_the_tier2_backlog(self):
        rc, out, _ = self.run_on(LINES)
        self.assertEqual(rc, 0)
        self.assertIn("  N2 code 1: mbwr 7 (no MBWR equation); cp 11 (no ideal part)", out)
        self.assertNotIn("R236EA", out)
        self.assertIn("Tier-2 backlog (2 entries, 4 distinct records):\n  R22 code 3: helm 16 (22-term layout: not the file's only equation); cp 14 (slot 16 absent)\n"
                      "  XE code 1: mbwr 13 (no MBWR equation); cp 35 (row 13 absent)", out)

    def test_refusals(self):
        cases = [
            ({"cp 11": "absent | -"}, "N2 code 1: cp 11 is absent without a reason"),
            ({"helm 16": "absent | -"}, "R22 code 3: helm 16 is absent without a reason"),
            ({"mbwr 13": "absent | -"}, "XE code 1: mbwr 13 is absent without a reason"),
            ({"base 0": None}, "R236EA code 77777: no register line for base 0"),
            ({"helm 44": "found | -"}, "helm 44: unknown status 'found'"),
            ({"helm 16": "absent | 22-term layout"},
             "helm 16: the reason names a term count but not which equations of the file were read"),
        ]
        for change, fault in cases:
            lines = dict(LINES)
            for k, v in change.items():
                if v is None:
                    del lines[k]
                else:
                    lines[k] = v
            rc, _, err = self.run_on(lines)
            self.assertEqual(rc, 1, fault)
            self.assertIn("FAULT: " + fault, err)


if __name__ == "__main__":
    unittest.main()
