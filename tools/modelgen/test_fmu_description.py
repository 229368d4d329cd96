"""The modelDescription.xml emitter: texts are escaped so that any XML reader
gets them back, the GUID follows the description, values are computed from
the global parameters, and a value text it cannot read is refused by record."""
import copy
import os
import unittest
import xml.etree.ElementTree as ET

import fmu_description
import generate
import layout_params


def description():
    d = {k: generate.read_jsonl(os.path.join(generate.DESC, f"{k}.jsonl"))
         for k in ("variables", "parameters", "globals", "value_templates")}
    with open(os.path.join(generate.ROOT, "data", "units", "ZEL.units"), encoding="utf-8") as f:
        return d, f.read()


class EmitterTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.d, cls.units = description()

    def variable(self, root, name):
        for sv in root.iter("ScalarVariable"):
            if sv.get("name") == name:
                return sv
        self.fail(f"no variable {name}")

    def test_texts_are_escaped(self):
        d = copy.deepcopy(self.d)
        text = next(p for p in d["parameters"] if p["kind"] == 2)
        text["value"] = "a<b & \"c\" 'd' >e"
        v = next(v for v in d["variables"] if not v["hidden"] and v["role"] == "")
        v["title"] = "x < y & z"
        root = ET.fromstring(fmu_description.description_file(d, self.units))
        starts = [sv.find("String").get("start") for sv in root.iter("ScalarVariable")
                  if sv.get("valueReference") == str(3 << 27 | text["record"])]
        self.assertEqual(starts, ["a<b & \"c\" 'd' >e"])
        self.assertEqual(self.variable(root, f"{v['type']}_{v['inst']}.{v['name']}").get("description"), "x < y & z")

    def test_guid_follows_the_description(self):
        d = copy.deepcopy(self.d)
        g = fmu_description.guid(d)
        self.assertRegex(g, r"^\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\}$")
        d["globals"][0]["value"] = "91"
        self.assertNotEqual(fmu_description.guid(d), g)

    def test_starts_are_computed_from_the_global_parameters(self):
        # h_cell 222, w_cell 211 (given): 2*h_cell*w_cell = 93684.
        root = ET.fromstring(fmu_description.description_file(self.d, self.units))
        p = next(p for p in self.d["parameters"] if p["value"] == "2*h_cell*w_cell")
        sv = next(sv for sv in root.iter("ScalarVariable") if sv.get("valueReference") == str(3 << 27 | p["record"]))
        self.assertEqual(float(sv.find("Real").get("start")), 93684.0)
        # degC is kelvin offset by 273.15; barA 1e5 Pa absolute (the units file).
        units = {u.get("name"): u.find("BaseUnit") for u in root.iter("Unit")}
        self.assertEqual((units["degC"].get("K"), units["degC"].get("offset")), ("1", "273.15"))
        self.assertEqual(units["barA"].get("factor"), "100000.0")

    def test_unreadable_value_text_names_its_record(self):
        d = copy.deepcopy(self.d)
        p = next(p for p in d["parameters"] if p["kind"] == 1)
        for bad, why in (("nosuch*2", "unknown global parameter nosuch"), ("2*(3", "cannot read"),
                         ("__import__('os')", "cannot read")):
            p["value"] = bad
            with self.assertRaises(fmu_description.DescriptionError) as e:
                fmu_description.description_file(d, self.units)
            self.assertIn(f"parameter record {p['record']}", str(e.exception))
            self.assertIn(why, str(e.exception))

    def test_combinations_follow_the_fmi2_rules(self):
        # FMI 2.0 (section 2.2.7): the causality/variability pairs allowed, the
        # initial values each allows (first one the default), and start given
        # exactly when initial is exact or approx, or for an input.  FMPy is not
        # packaged for this system; this is the part of its check that concerns
        # the variables.
        allowed = {
            ("output", "constant"): ("exact",), ("local", "constant"): ("exact",),
            ("parameter", "fixed"): ("exact",), ("parameter", "tunable"): ("exact",),
            ("calculatedParameter", "fixed"): ("calculated", "approx"),
            ("calculatedParameter", "tunable"): ("calculated", "approx"),
            ("local", "fixed"): ("calculated", "approx"), ("local", "tunable"): ("calculated", "approx"),
            ("input", "discrete"): (None,), ("input", "continuous"): (None,),
            ("output", "discrete"): ("calculated", "exact", "approx"),
            ("output", "continuous"): ("calculated", "exact", "approx"),
            ("local", "discrete"): ("calculated", "exact", "approx"),
            ("local", "continuous"): ("calculated", "exact", "approx"),
        }
        for path in (os.path.join(generate.ROOT, "model", "modelDescription.xml"), None):
            text = (open(path, encoding="utf-8").read() if path
                    else fmu_description.description_file(self.d, self.units))
            root = ET.fromstring(text)
            for sv in root.iter("ScalarVariable"):
                name = sv.get("name")
                causality, variability = sv.get("causality", "local"), sv.get("variability", "continuous")
                self.assertIn((causality, variability), allowed, name)
                initials = allowed[(causality, variability)]
                initial = sv.get("initial", initials[0])
                self.assertIn(initial, initials, name)
                typed = sv[0]
                if variability == "continuous":
                    self.assertEqual(typed.tag, "Real", name)
                has_start = typed.get("start") is not None
                self.assertEqual(has_start, initial in ("exact", "approx") or causality == "input", name)

    def test_parameters_that_fix_the_layout(self):
        # Settings with one value that keeps the compiled states and stores are
        # constants; those with several are fixed parameters whose description
        # names the values (worked out by hand from the cell's and the power
        # sensor's variable lists: a cell with soc, U and one diffusion drop,
        # a sensor with its two energies).
        root = ET.fromstring(fmu_description.description_file(self.d, self.units))
        by_ref = {int(sv.get("valueReference")): sv for sv in root.iter("ScalarVariable")}
        layout = [p for p in self.d["parameters"] if layout_params.fixes_layout(p)]
        self.assertEqual(len(layout), 8 * 7 + 1)   # seven settings of each cell, the power sensor's output
        takes = {"ctModel": "1 or 2", "diffModel": "2, 3 or 4", "agingModel": "1 or 2", "IfiltAging": "1 or 2",
                 "outputCalc": "1, 2, 3, 4, 5 or 6"}
        seen = {"constant": 0, "fixed": 0}
        for p in layout:
            sv = by_ref[3 << 27 | p["record"]]
            setting = sv.get("name").split(".")[1]
            if setting in takes:
                self.assertEqual((sv.get("causality"), sv.get("variability")), ("parameter", "fixed"), sv.get("name"))
                self.assertTrue(sv.get("description").endswith(
                    f"it takes {takes[setting]}, set before initialisation"), sv.get("description"))
                seen["fixed"] += 1
            else:
                self.assertIn(setting, ("hystModel", "Ndiff", "runawayModel"))
                self.assertEqual((sv.get("causality"), sv.get("variability")), ("local", "constant"), sv.get("name"))
                seen["constant"] += 1
        self.assertEqual(seen, {"constant": 24, "fixed": 33})

    def test_flags_carry_the_values_that_keep_the_layout(self):
        # Bit 1 marks the layout; bit 8 + v the value v (constants: none).
        p = next(p for p in self.d["parameters"] if p["type"] == "ESSBATCA01" and p["kind"] == 0
                 and p["position"] == 7)
        self.assertEqual(layout_params.layout_flags(p), 2 | (1 << 10) | (1 << 11) | (1 << 12))
        p = next(p for p in self.d["parameters"] if p["type"] == "ESSBATCA01" and p["kind"] == 0
                 and p["position"] == 8)
        self.assertEqual(layout_params.layout_flags(p), 2)

    def test_a_compiled_value_outside_the_values_taken_is_refused(self):
        d = copy.deepcopy(self.d)
        p = next(p for p in d["parameters"] if p["type"] == "ESSBATCA01" and p["kind"] == 0 and p["position"] == 6)
        p["value"] = "3"
        with self.assertRaises(fmu_description.DescriptionError) as e:
            fmu_description.description_file(d, self.units)
        self.assertIn(f"parameter record {p['record']}", str(e.exception))

    def test_chosen_profiles_and_cell_events_suit_the_default_experiment(self):
        # Each duty-cycle profile that does not repeat holds a defined stage up to
        # the default experiment's stop time: its start delay plus its stages'
        # durations reach past it.  The cells' open-circuit-voltage tables are
        # linear interpolations, whose knots need no event.
        root = ET.fromstring(fmu_description.description_file(self.d, self.units))
        start = {sv.get("name"): sv[0].get("start") for sv in root.iter("ScalarVariable")}
        stop = float(root.find("DefaultExperiment").get("stopTime"))
        for k in range(1, 5):
            u = f"UD00_{k}"
            if start[f"{u}.cyclic"] == "2":
                continue
            n = int(start[f"{u}.nstages"])
            end = float(start[f"{u}.t0"]) + sum(float(start[f"{u}.d{i}"]) for i in range(1, n + 1))
            self.assertGreater(end, stop, u)
        for k in range(1, 9):
            self.assertEqual(start[f"ESSBATCA01_{k}.interpType"], "1")
            self.assertEqual(start[f"ESSBATCA01_{k}.discontinuity"], "1")

    def test_layout_settings_declare_their_values_as_min_and_max(self):
        # Each of the settings that keep the layout with several values gives
        # them to the importer as min and max of its Integer element: the set
        # (listed by hand in layout_params.LAYOUT) with the compiled value in
        # it.  Every other Integer declares no bounds.
        root = ET.fromstring(fmu_description.description_file(self.d, self.units))
        by_vr = {sv.get("valueReference"): sv for sv in root.iter("ScalarVariable")}
        declared = 0
        for p in self.d["parameters"]:
            if p["kind"] != 0:
                continue
            e = by_vr[str(3 << 27 | p["record"])].find("Integer")
            if layout_params.fixes_layout(p) and not layout_params.is_layout_constant(p):
                values = layout_params.layout_values(p)
                lo, hi, start = int(e.get("min")), int(e.get("max")), int(e.get("start"))
                self.assertEqual((lo, hi), (min(values), max(values)), p["record"])
                self.assertEqual(sorted(values), list(range(lo, hi + 1)), p["record"])
                self.assertTrue(lo <= start <= hi, p["record"])
                declared += 1
            else:
                self.assertIsNone(e.get("min"), p["record"])
                self.assertIsNone(e.get("max"), p["record"])
        self.assertEqual(declared, 33)

    def test_a_set_of_layout_values_with_a_gap_is_refused(self):
        saved = dict(layout_params.LAYOUT)
        try:
            key = ("EBPOT1", "ip", 1)
            layout_params.LAYOUT[key] = (saved[key][0], (1, 2, 4))
            d = copy.deepcopy(self.d)
            for p in d["parameters"]:
                if p["type"] == "EBPOT1" and p["kind"] == 0 and p["position"] == 1:
                    p["value"] = "1"
            with self.assertRaises(fmu_description.DescriptionError) as e:
                fmu_description.description_file(d, self.units)
            self.assertIn("are not a range", str(e.exception))
        finally:
            layout_params.LAYOUT.clear()
            layout_params.LAYOUT.update(saved)


if __name__ == "__main__":
    unittest.main()
