"""The column evaluators' selection: the rule applied to the description's
steps gives members.jsonl, and a selection that differs from it, that lacks the
owner's run call or that writes a derivative row twice stops the generation
with a message naming the member."""
import copy
import io
import os
import tempfile
import unittest
from contextlib import redirect_stderr
from unittest import mock

import generate
import members

DESC = os.path.join(generate.ROOT, "model", "description")


def load():
    return {k: generate.read_jsonl(os.path.join(DESC, f"{k}.jsonl")) for k in ("steps", "variables", "members")}


class SelectionTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.d = load()

    def select(self, d):
        return members.selections(d["steps"], d["variables"], d["members"])

    def test_the_description_gives_every_member(self):
        cont, chosen = self.select(self.d)
        self.assertEqual(len(chosen), 41)
        # Counts from the hand-traced member table: state variable, run calls,
        # in-line equations for the thermal mass of cell 1, the power-source
        # current and the voltage of cell 8.
        for n, var, calls, eqs in ((0, 266, 4, 4), (14, 821, 21, 42), (39, 1389, 94, 176)):
            self.assertEqual(cont[n], var)
            self.assertEqual(sum(s["kind"] == "call" for s in chosen[n]), calls)
            self.assertEqual(sum(s["kind"] == "eq" for s in chosen[n]), eqs)

    def test_spoiled_inputs_are_refused_naming_the_member(self):
        def step(d, name):
            return next(s for s in d["steps"] if members.step_id(s) == name)

        def drop_step(d):      # an expected step that the rule does not give
            d["members"][5]["steps"].append("call thc000_ 13")

        def wrong_count(d):
            d["members"][18]["result_stores"] = 41

        def wrong_rows(d):
            d["members"][12]["derivs"] = [12]

        def no_owner(d):       # the cell's call no longer receives its charge as the state
            for a in step(d, "call essbatca01_ 1")["args"]:
                if a["k"] == "state" and a["v"] == 891:
                    a["k"] = "var"

        def twice(d):          # cell 1 would also write the mass's row 0
            step(d, "call essbatca01_ 1")["args"].append({"k": "deriv", "ydot": 0})

        def discrete_joins(d):  # the sampler's output no longer stops influence
            for v in d["variables"]:
                if v["num"] == 691:
                    del v["disc_index"]

        cases = [(drop_step, "member 5: step 12 is missing"), (wrong_count, "member 18: result_stores 42"),
                 (wrong_rows, "member 12: derivs [12, 14]"), (no_owner, "member 17: no run call"),
                 (twice, "member 0: derivative rows [0]"), (discrete_joins, "member 18: step")]
        for spoil, words in cases:
            with self.subTest(words=words):
                d = copy.deepcopy(self.d)
                spoil(d)
                with self.assertRaises(members.MemberError) as e:
                    self.select(d)
                self.assertIn(words, str(e.exception))

    def test_generator_exits_non_zero_naming_the_member(self):
        d = copy.deepcopy(self.d)
        d["members"][33]["run_calls"] = 87
        real = generate.read_jsonl

        def read(path):
            return d["members"] if path.endswith("members.jsonl") else real(path)

        out = tempfile.mkdtemp()
        err = io.StringIO()
        with mock.patch.object(generate, "read_jsonl", read), mock.patch.object(generate, "check_description"), \
                redirect_stderr(err):
            code = generate.main(["generate.py", os.path.join(out, "model")])
        self.assertEqual(code, 1)
        self.assertIn("member 33: run_calls 88, expected 87", err.getvalue())
        self.assertFalse(os.path.exists(os.path.join(out, "model")))
        os.rmdir(out)


if __name__ == "__main__":
    unittest.main()
