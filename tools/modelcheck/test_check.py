"""Tests of the description checker: the committed description passes, and each
kind of corruption is caught with a message that names what is wrong."""
import json
import os
import shutil
import tempfile
import unittest

import check

DESC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "model", "description")


def load(d, name):
    with open(os.path.join(d, name)) as f:
        return [json.loads(line) for line in f if line.strip()]


def save(d, name, rows):
    with open(os.path.join(d, name), "w") as f:
        for r in rows:
            f.write(json.dumps(r) + "\n")


def step_index(steps, pred):
    return next(k for k, s in enumerate(steps) if pred(s))


class ValueStringTest(unittest.TestCase):
    def test_evaluate(self):
        names = {"Cn": 42.0, "Ccoef1": 1.033, "h_cell": 222.0, "w_cell": 211.0, "t_cell": 12.0,
                 "seed__EBCT51_1": 2.0, "rho__EBVT51_3": 0.0025}
        # Expected values computed by hand.
        for expr, want in (("Ccoef1*Cn", 43.386), ("(h_cell*w_cell*t_cell)/1.00000000000000e+09", 0.000562104),
                           ("seed__EBCT51_1+1000", 1002), ("rho__EBVT51_3^2", 6.25e-6), ("-1e30", -1e30),
                           ("5/4096/0.0125", 0.09765625), ("(8*18)*0.935", 134.64)):
            with self.subTest(expr=expr):
                self.assertAlmostEqual(check.evaluate(expr, names), want, delta=1e-12 * max(1, abs(want)))
        for bad in ("Cn2*2", "sin(1)", "2*", "__import__('os')"):
            with self.subTest(bad=bad), self.assertRaises((ValueError, SyntaxError)):
                check.evaluate(bad, names)

    def test_value_form(self):
        for kind, value, form in ((0, "10", "plain"), (0, "seed__EBCT51_1+1000", "global"),
                                  (1, "1.64e-19", "plain"), (1, "-a__EBCT51_1", "global"),
                                  (1, "9200*2+1200", "arithmetic"),
                                  (1, "(0.3*0.4/18)/1.00000000000000e-06", "arithmetic"),
                                  (3, "2.00000000000000e+01", "printed"), (4, "SOCinit+DSOC1", "global"),
                                  (2, "$ZEL/libess/data/NMCCHE40/OCV.data", "file"), (2, "6444.4444444444", "number"),
                                  (2, "0.664*Re^(0.5)*Pr^(1/3)", "expression"), (2, "coolant", "material"),
                                  (2, "++", "sign")):
            with self.subTest(value=value):
                self.assertEqual(check.value_form(kind, value), form)


class CheckerTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        for name in os.listdir(DESC):
            shutil.copy(os.path.join(DESC, name), self.tmp)

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def failures(self):
        return check.Checker(self.tmp).run()

    def assert_caught(self, *fragments):
        msgs = self.failures()
        for frag in fragments:
            self.assertTrue(any(frag in m for m in msgs), f"no failure mentions {frag!r}: {msgs[:5]}")

    def test_committed_description_passes(self):
        self.assertEqual(self.failures(), [])

    def test_a_wrong_per_type_fact_is_caught_by_the_totals(self):
        # The builder and the checker share the per-type facts; a slip in one
        # of them still breaks the totals that the checker keeps on its own.
        import modeldata
        saved = dict(modeldata.SLICES), dict(modeldata.PARAM_RECORDS)
        try:
            modeldata.SLICES["UD00"] = (25, 2, 0, 12, 3, 0)           # one real store too many
            modeldata.PARAM_RECORDS["SW00"] = (3, 0, 0, 0, 0, 3, 2)   # one tunable too few
            self.assert_caught("count length of rs over the types: 156, expected 152",
                               "count tunable parameters over the types: 58, expected 75")
        finally:
            modeldata.SLICES.clear()
            modeldata.SLICES.update(saved[0])
            modeldata.PARAM_RECORDS.clear()
            modeldata.PARAM_RECORDS.update(saved[1])

    def test_step_moved_before_its_producer(self):
        # The sign reverser of the power command moved in front of the table block
        # that produces its input.
        steps = load(self.tmp, "steps.jsonl")
        k_sgn = step_index(steps, lambda s: s.get("lhs") == "SGN10_1.outp")
        k_tab = step_index(steps, lambda s: s.get("func") == "sigfxa01_")
        steps.insert(k_tab, steps.pop(k_sgn))
        for n, s in enumerate(steps):
            s["step"] = n
        save(self.tmp, "steps.jsonl", steps)
        self.assert_caught("equation SGN10_1.outp) reads variable 557 SIGFXA01_1.u before step")

    def test_second_writer_of_a_variable(self):
        steps = load(self.tmp, "steps.jsonl")
        k = step_index(steps, lambda s: s.get("lhs") == "THCD00_2.dh2")
        steps[k]["lhs"], steps[k]["lhs_num"] = "THCD00_1.dh2", 278
        steps[k]["writes"] = ["V278"]
        save(self.tmp, "steps.jsonl", steps)
        self.assert_caught("variable 278 THCD00_1.dh2 written by step")

    def test_operand_order_of_a_stated_equation(self):
        steps = load(self.tmp, "steps.jsonl")
        k = step_index(steps, lambda s: s.get("lhs") == "EB3N03_5.I3")
        s = steps[k]
        s["operands"].reverse()
        s["operand_nums"].reverse()
        save(self.tmp, "steps.jsonl", steps)
        self.assert_caught(f"step {k} (equation EB3N03_5.I3): sum of [34, 32], given: sum of [32, 34]")

    def test_step_that_writes_a_state(self):
        steps = load(self.tmp, "steps.jsonl")
        k = step_index(steps, lambda s: s.get("lhs") == "THC000_1.t2")
        steps[k].update(lhs="THC000_1.t1", lhs_num=266, writes=["V266"])
        save(self.tmp, "steps.jsonl", steps)
        self.assert_caught("writes variable 266 THC000_1.t1, a state variable")

    def test_given_number_moved(self):
        variables = load(self.tmp, "variables.jsonl")
        a, b = variables[891], variables[892]
        a["num"], b["num"] = 892, 891
        save(self.tmp, "variables.jsonl", variables)
        self.assert_caught("given variable number 891 holds ESSBATCA01_1.U, expected ESSBATCA01_1.soc")

    def test_counts(self):
        params = load(self.tmp, "parameters.jsonl")
        save(self.tmp, "parameters.jsonl", params[:-1])
        self.assert_caught("count parameter records: 2273, expected 2274",
                           "count parameter records of kind 0: 530, expected 531")

    def test_argument_against_prototype(self):
        steps = load(self.tmp, "steps.jsonl")
        k = step_index(steps, lambda s: s.get("func") == "thcd00_")
        steps[k]["args"].insert(3, {"k": "null"})
        save(self.tmp, "steps.jsonl", steps)
        self.assert_caught(f"step {k} (thcd00_ THCD00 1): 11 arguments, prototype has 10")

    def test_wiring_change_shows_in_a_member(self):
        # Conduction 1 wired to mass 3 instead of mass 2: members 1 and 2 change.
        steps = load(self.tmp, "steps.jsonl")
        k = step_index(steps, lambda s: s.get("func") == "thcd00_" and s["inst"] == 1)
        steps[k]["args"][2].update(ref="THC000_3.t3", v=292)
        steps[k]["reads"] = sorted(set(steps[k]["reads"]) - {"V277"} | {"V292"})
        save(self.tmp, "steps.jsonl", steps)
        self.assert_caught("member 1: step 8 is call thcd00_ 2, expected call thcd00_ 1",
                           "member 2: run_calls 8, expected 6")

    def test_value_forms_and_literal_records(self):
        params = load(self.tmp, "parameters.jsonl")
        params[546]["value"] = "1002"
        save(self.tmp, "parameters.jsonl", params)
        self.assert_caught("parameter record 546", "values of kind 0 in the form global: 26, expected 27")

    def test_stated_values_and_initialiser_checks(self):
        # (record predicate, new value, expected message fragments)
        cases = [
            (lambda p: p["type"] == "EBPS03" and p.get("position") == 3, "-1/100",
             ["EBPS03 1 rp[3] is -0.01, given: 0.01",
              "EBPS03 1: initialiser check fails: current limits ordered, time constant > 0"]),
            (lambda p: p["type"] == "THC000" and p["inst"] == 13 and p["kind"] == 0 and p.get("position") == 1,
             "6", ["THC000 13 ip[1] is 6.0, given: 5",
                   "THC000 13: initialiser check fails: solid type index 6 defined once"]),
            (lambda p: p["type"] == "SW00" and p["inst"] == 12 and p.get("position") == 2, "9",
             ["SW00 12: initialiser check fails: output below threshold <= output above"]),
            (lambda p: p["type"] == "ESSBATCA01" and p["kind"] == 0 and p.get("position") == 10, "2",
             ["ESSBATCA01 1: initialiser check fails: no hysteresis, runaway"]),
            (lambda p: p["type"] == "QUAN0" and p["inst"] == 4, "resol__EBVT51_9",
             ["unknown global parameter resol__EBVT51_9"]),
        ]
        for pred, value, frags in cases:
            with self.subTest(value=value):
                shutil.copy(os.path.join(DESC, "parameters.jsonl"), self.tmp)
                params = load(self.tmp, "parameters.jsonl")
                p = next(p for p in params if pred(p))
                p["value"] = value
                save(self.tmp, "parameters.jsonl", params)
                self.assert_caught(*frags)

    def test_value_without_source(self):
        params = load(self.tmp, "parameters.jsonl")
        params[10]["value_source"] = ""
        save(self.tmp, "parameters.jsonl", params)
        self.assert_caught("parameter record 10: value source")

    def test_cell_slices_hold_its_pairs(self):
        # Three diffusion pairs need 2*3 + 47 = 53 store ints and 38 + 2*2 = 42
        # texts; the cells' slices have 51 and 38.
        params = load(self.tmp, "parameters.jsonl")
        for p in params:
            if p["type"] == "ESSBATCA01" and p["inst"] == 1 and p["kind"] == 0 and p.get("position") == 8:
                p["value"] = "3"
        save(self.tmp, "parameters.jsonl", params)
        self.assert_caught("ESSBATCA01 1: initialiser check fails: integer store slice of at least 53 ints",
                           "ESSBATCA01 1: initialiser check fails: text slice of at least 42 texts")

    def test_template_names(self):
        # (type, array, position, changed fields, expected message fragment)
        cases = [
            ("THC000", "rp", 1, {"name": ""}, "value template THC000 rp[1]: name '' is not an identifier"),
            ("THC000", "rp", 1, {"name": "mass.kg"}, "name 'mass.kg' is not an identifier"),
            ("THC000", "ip", 2, {"name": "mass"}, "value template THC000 ip[2]: name 'mass' also names rp[1]"),
            ("THGCV0", "rp", 16, {"name": "hconv"}, "name 'hconv' is also a variable of THGCV0"),
            ("THSD00", "rp", 3, {"unit": "kg/m3"}, "value template THSD00 rp[3]: unit 'kg/m3' is not in the units"),
            ("EBPS03", "rp", 3, {"description": ""}, "value template EBPS03 rp[3]: no description"),
        ]
        for t, arr, pos, change, frag in cases:
            with self.subTest(frag=frag):
                shutil.copy(os.path.join(DESC, "value_templates.jsonl"), self.tmp)
                rows = load(self.tmp, "value_templates.jsonl")
                next(r for r in rows if (r["type"], r["array"], r["position"]) == (t, arr, pos)).update(change)
                save(self.tmp, "value_templates.jsonl", rows)
                self.assert_caught(frag)


if __name__ == "__main__":
    unittest.main()
