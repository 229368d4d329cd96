"""The unit's modelDescription.xml (FMI 2.0, Model Exchange), written from the
model description and the units file.

Value references follow the unit's encoding, kind * 2**27 + index:
  1 input, 2 output (by title); 6 state, 7 its derivative (TYPE_n.name and
  der(TYPE_n.name)); 3 parameter record (TYPE_n.<name> for integer, real and
  text parameters, init(TYPE_n.name) for the initial value of a fixed
  variable, a state or a discrete state; <name>, the description and the
  unit are the value template's, such as outOfRangeAction); 5
  global parameter (by name);
  0 the visible internal variables that no other kind exports (TYPE_n.name).
Hidden variables stay out.

Parameters that fix the generated layout (tools/modelgen/layout_params.py)
are exported as constants (local, constant, exact: not settable) when only
the compiled value keeps the layout, otherwise as fixed parameters whose
description ends with the values they take.

Chosen: inputs start at 0; outputs are continuous; a parameter whose value
text depends on global parameters stays a settable parameter whose start is
the value computed from the global parameters' values.
"""
import hashlib
import json
import math
import os
import re
import sys
from xml.sax.saxutils import quoteattr

sys.path.append(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "modelcheck"))
import check  # noqa: E402  (the description checker's value-text reader)
from layout_params import fixes_layout, is_layout_constant, layout_values, values_text  # noqa: E402

KIND_SHIFT = 27
VR_VARIABLE, VR_INPUT, VR_OUTPUT, VR_PARAMETER, VR_GLOBAL, VR_STATE, VR_DERIVATIVE = 0, 1, 2, 3, 5, 6, 7
ARRAY_OF_KIND = {0: "ip", 1: "rp", 2: "tp"}
EXPERIMENT = (0, 2500, 1e-07)


class DescriptionError(Exception):
    pass


def vr(kind, index):
    return (kind << KIND_SHIFT) | index


def guid(d):
    """A GUID hashed from the description's records (any change gives another)."""
    h = hashlib.sha256()
    for key in sorted(d):
        h.update(key.encode())
        h.update(json.dumps(d[key], sort_keys=True).encode())
    x = h.hexdigest()
    return "{" + f"{x[0:8]}-{x[8:12]}-{x[12:16]}-{x[16:20]}-{x[20:32]}" + "}"


# ------------------------------------------------------------------ value texts

def evaluate(text, names, where):
    """The value of a parameter's value text: a number, or arithmetic (+ - * / ^,
    parentheses) of numbers and global-parameter names, read as the description
    checker reads it."""
    try:
        return float(text)
    except ValueError:
        pass
    try:
        return check.evaluate(text, names)
    except ValueError as e:
        if str(e).startswith("unknown global parameter"):
            raise DescriptionError(f"{where}: {e} in {text!r}")
    except SyntaxError:
        pass
    raise DescriptionError(f"{where}: cannot read the value text {text!r}")


def real_text(v):
    if not math.isfinite(v):
        raise DescriptionError(f"value {v} is not finite")
    return repr(float(v))


def int_text(v, where):
    if v != int(v):
        raise DescriptionError(f"{where}: integer value {v} is not whole")
    return str(int(v))


# ------------------------------------------------------------------ units

# Coherent units that the units file writes as conversions of another unit
# (each pair converts both ways): kelvin and absolute pascal.
COHERENT = {"K", "PaA"}


def read_units(text):
    """{unit: (exponents [m, s, kg, K, A, mol, cd], factor, offset)} for the
    units of the units file: factor and offset take a value in the unit to
    the coherent unit of its dimension."""
    groups, lines = {}, {}
    dims = None
    for raw in text.splitlines():
        s = raw.strip()
        if not s:
            continue
        if s.startswith("#"):
            m = re.search(r"\[([-\d, ]+)\]", s)
            dims = [int(t) for t in m.group(1).split(",")] if m else None
            continue
        if dims is None or len(dims) != 7:
            continue
        name, _, rest = s.partition("->")
        name = name.strip().strip("<>")
        rest = rest.split("=>")[0].strip()
        if name in groups:
            continue
        groups[name] = dims
        if rest:
            target, _, expr = rest.partition(" ")
            lines[name] = (target.strip().strip("<>"), expr.strip())
        else:
            lines[name] = None

    def convert(expr, x):
        expr = expr.replace("M_PI", repr(math.pi))
        return evaluate(repr(x) + expr, {}, "units file")

    out = {}
    for name, dims in groups.items():
        a, b, cur, seen = 1.0, 0.0, name, {name}
        ok = True
        while lines.get(cur) and cur not in COHERENT:
            target, expr = lines[cur]
            try:
                y0, y1 = convert(expr, 0.0), convert(expr, 1.0)
            except DescriptionError:
                ok = False
                break
            a, b = a * (y1 - y0), b * (y1 - y0) + y0
            if target not in lines or target in seen:
                break
            seen.add(target)
            cur = target
        out[name] = (dims, a, b) if ok else (dims, None, None)
    return out


def unit_definitions(used, units):
    out = ["  <UnitDefinitions>\n"]
    for u in sorted(used):
        if u not in units:
            out.append(f"    <Unit name={quoteattr(u)}/>\n")
            continue
        dims, factor, offset = units[u]
        attrs = "".join(f' {k}="{e}"' for k, e in zip(("m", "s", "kg", "K", "A", "mol", "cd"), dims) if e)
        if factor is not None and factor != 1.0:
            attrs += f' factor="{real_text(factor)}"'
        if offset is not None and offset != 0.0:
            attrs += f' offset="{real_text(offset)}"'
        out.append(f"    <Unit name={quoteattr(u)}>\n      <BaseUnit{attrs}/>\n    </Unit>\n")
    out.append("  </UnitDefinitions>\n")
    return out


# ------------------------------------------------------------------ variables

def instance_name(t, i):
    return f"{t}_{i}"


def template_names(templates):
    """{(type, array, position): record} of the value templates."""
    return {(t["type"], t["array"], t["position"]): t for t in templates}


class Variables:
    def __init__(self):
        self.rows = []     # (name, vr, type, attrs, description, inner)
        self.names = set()

    def add(self, name, ref, typ, attrs, description="", inner=None):
        if name in self.names:
            raise DescriptionError(f"variable name {name!r} used twice")
        self.names.add(name)
        self.rows.append((name, ref, typ, attrs, description, inner or {}))
        return len(self.rows)   # 1-based index

    def xml(self):
        out = ["  <ModelVariables>\n"]
        for k, (name, ref, typ, attrs, desc, inner) in enumerate(self.rows, 1):
            a = f"name={quoteattr(name)} valueReference=\"{ref}\""
            if desc:
                a += f" description={quoteattr(desc)}"
            a += "".join(f" {key}=\"{val}\"" for key, val in attrs.items())
            i = "".join(f" {key}={quoteattr(str(val))}" for key, val in inner.items())
            out.append(f"    <!-- {k} -->\n    <ScalarVariable {a}>\n      <{typ}{i}/>\n    </ScalarVariable>\n")
        out.append("  </ModelVariables>\n")
        return out


def model_variables(d):
    variables, params, globals_ = d["variables"], d["parameters"], d["globals"]
    templates = template_names(d["value_templates"])
    units = set()
    vs = Variables()

    def unit_of(v):
        u = v.get("unit", "")
        if u:
            units.add(u)
            return {"unit": u}
        return {}

    inputs = sorted((v for v in variables if v["role"] == "input"), key=lambda v: v["input_index"])
    outputs = sorted((v for v in variables if v["role"] == "output"), key=lambda v: v["output_index"])
    states = sorted((v for v in variables if v["role"] == "state"), key=lambda v: v["state_index"])
    for v in inputs:
        vs.add(v["title"], vr(VR_INPUT, v["input_index"]), "Real",
               {"causality": "input", "variability": "continuous"}, "model input",
               dict(start="0", **unit_of(v)))
    out_idx = [vs.add(v["output_title"], vr(VR_OUTPUT, v["output_index"]), "Real",
                      {"causality": "output", "variability": "continuous", "initial": "calculated"},
                      v["title"], unit_of(v)) for v in outputs]
    state_idx = [vs.add(instance_name(v["type"], v["inst"]) + "." + v["name"], vr(VR_STATE, v["state_index"]),
                        "Real", {"causality": "local", "variability": "continuous", "initial": "calculated"},
                        v["title"], unit_of(v)) for v in states]
    der_idx = []
    for v, si in zip(states, state_idx):
        inner = {"derivative": si}
        if v.get("unit"):
            inner["unit"] = v["unit"] + "/s"
            units.add(inner["unit"])
        der_idx.append(vs.add(f"der({instance_name(v['type'], v['inst'])}.{v['name']})",
                              vr(VR_DERIVATIVE, v["state_index"]), "Real",
                              {"causality": "local", "variability": "continuous", "initial": "calculated"},
                              "derivative of " + v["title"], inner))

    # Global parameters first evaluated, in registration order (a value may use
    # the ones before it).
    gvalues = {}
    for g in globals_:
        val = evaluate(g["value"], gvalues, f"global parameter {g['name']}")
        if g["type"] == 2:
            val = float(int(val))
        gvalues[g["name"]] = val

    for p in params:
        where = f"parameter record {p['record']}"
        attrs = {"causality": "parameter", "variability": "tunable" if p["tunable"] else "fixed",
                 "initial": "exact"}
        layout = fixes_layout(p)
        if layout:
            if p["tunable"]:
                raise DescriptionError(f"{where}: a parameter that fixes the layout cannot be tunable")
            if p["kind"] != 0 or int_text(evaluate(p["value"], gvalues, where), where) not in \
                    [str(x) for x in layout_values(p)]:
                raise DescriptionError(f"{where}: the compiled value {p['value']} is not among the values that "
                                       "keep the layout")
            if is_layout_constant(p):
                attrs = {"causality": "local", "variability": "constant", "initial": "exact"}
        inst = instance_name(p["type"], p["inst"])
        if p["kind"] in ARRAY_OF_KIND:
            t = templates.get((p["type"], ARRAY_OF_KIND[p["kind"]], p["position"]))
            if t is None:
                raise DescriptionError(f"{where}: no value template for {p['type']} "
                                       f"{ARRAY_OF_KIND[p['kind']]} {p['position']}")
            name, desc = f"{inst}.{t['name']}", t["description"]
            if layout and not is_layout_constant(p):
                desc += (f"; with the model's compiled states and stores it takes {values_text(layout_values(p))}, "
                         "set before initialisation")
            inner = {}
            if t.get("unit"):
                inner["unit"] = t["unit"]
        else:
            name = f"init({p['var_name']})"
            var = variables[p["var"]]
            desc = "initial value of " + var["title"]
            inner = unit_of(var)
        if p["kind"] == 2:
            typ, start = "String", p["value"]
        elif p["kind"] == 0:
            typ, start = "Integer", int_text(evaluate(p["value"], gvalues, where), where)
            inner.pop("unit", None)
            if layout and not is_layout_constant(p):
                # The values that keep the layout, declared so that an
                # importer checks a value before the call: they form a range.
                values = sorted(layout_values(p))
                if values != list(range(values[0], values[-1] + 1)):
                    raise DescriptionError(f"{where}: the values {values} that keep the layout are not a range")
                inner["min"], inner["max"] = str(values[0]), str(values[-1])
        else:
            typ, start = "Real", real_text(evaluate(p["value"], gvalues, where))
        if inner.get("unit"):
            units.add(inner["unit"])
        vs.add(name, vr(VR_PARAMETER, p["record"]), typ, attrs, desc, dict(start=start, **inner))

    for g in globals_:
        val = gvalues[g["name"]]
        typ, start = ("Integer", int_text(val, g["name"])) if g["type"] == 2 else ("Real", real_text(val))
        vs.add(g["name"], vr(VR_GLOBAL, g["index"]), typ,
               {"causality": "parameter", "variability": "fixed", "initial": "exact"}, "global parameter",
               {"start": start})

    for v in variables:
        if v["hidden"] or v["role"] in ("input", "output", "state"):
            continue
        variability = {"discrete": "discrete", "linked": "discrete", "fixed": "fixed"}.get(v["role"], "continuous")
        vs.add(instance_name(v["type"], v["inst"]) + "." + v["name"], vr(VR_VARIABLE, v["num"]), "Real",
               {"causality": "local", "variability": variability, "initial": "calculated"}, v["title"],
               unit_of(v))
    return vs, units, out_idx, state_idx, der_idx


def model_structure(out_idx, state_idx, der_idx):
    def unknowns(idx):
        return "".join(f"      <Unknown index=\"{i}\"/>\n" for i in idx)

    return ["  <ModelStructure>\n",
            "    <Outputs>\n", unknowns(out_idx), "    </Outputs>\n",
            "    <Derivatives>\n", unknowns(der_idx), "    </Derivatives>\n",
            "    <InitialUnknowns>\n", unknowns(sorted(out_idx + state_idx + der_idx)), "    </InitialUnknowns>\n",
            "  </ModelStructure>\n"]


def description_file(d, units_text):
    """The modelDescription.xml text; d holds the description's record lists."""
    vs, used, out_idx, state_idx, der_idx = model_variables(d)
    start, stop, tol = EXPERIMENT
    out = ['<?xml version="1.0" encoding="UTF-8"?>\n',
           "<!-- Generated by tools/modelgen/generate.py from model/description; do not edit. -->\n",
           '<fmiModelDescription fmiVersion="2.0" modelName="Morvellan"'
           f' guid="{guid(d)}"'
           ' description="Battery module of eight lithium-ion cells with balancing converters,'
           ' measurement chains and a thermal network"'
           ' generationTool="tools/modelgen/generate.py" variableNamingConvention="flat"'
           ' numberOfEventIndicators="1">\n',
           '  <ModelExchange modelIdentifier="Morvellan" needsExecutionTool="false"'
           ' completedIntegratorStepNotNeeded="false" canBeInstantiatedOnlyOncePerProcess="false"'
           ' canNotUseMemoryManagementFunctions="true" canGetAndSetFMUstate="false" canSerializeFMUstate="false"'
           ' providesDirectionalDerivative="true"/>\n']
    out += unit_definitions(used, read_units(units_text))
    out.append(f'  <DefaultExperiment startTime="{start}" stopTime="{stop}" tolerance="{tol!r}"/>\n')
    out += vs.xml()
    out += model_structure(out_idx, state_idx, der_idx)
    out.append("</fmiModelDescription>\n")
    return "".join(out)

