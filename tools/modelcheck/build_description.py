#!/usr/bin/env python3
"""Writes the model description files (model/description/*.jsonl) from the facts in
modeldata.py.

Used once to lay the description down and again whenever a fact is corrected; the
description files are the committed source that later generators read, and
check.py verifies them on their own.

Usage: build_description.py <output directory>
"""
import json
import os
import sys

import modeldata as md

NVARS = 1460


def ref(t, i, n):
    return f"{t}_{i}.{n}"


def expand_names(t):
    out = []
    for n in md.TYPE_VARS[t]:
        if "*" in n:
            base, cnt = n.split("*")
            out += [f"{base}_{k}" for k in range(1, int(cnt) + 1)]
        else:
            out.append(n)
    return out


def all_instances():
    """Every instance in the generator's instance order (the order of the slices), then the
    instances that own no slice, by type and number."""
    named = md.instance_name_order()
    order = []
    for ti in named:
        order.append(ti)
        if ti == ("THGCV2", 4):
            order.append(("RSTAT", 1))
    seen = set(order)
    for t, cnt in md.INSTANCE_COUNTS.items():
        for i in range(1, cnt + 1):
            if (t, i) not in seen:
                order.append((t, i))
    return order


def number_variables(instances):
    given = md.given_numbers()
    num = {}
    src = {}
    for k, v in given.items():
        num[k] = v
        src[k] = "given"
    used = set(num.values())

    def fill(key, v, how="filled by the pattern"):
        if key in num:
            return
        if v in used:
            raise ValueError(f"pattern number {v} for {key} is taken")
        num[key] = v
        src[key] = how
        used.add(v)

    # Thermal masses: internal variables follow duplicate t4.
    for k in range(1, 13):
        t4 = num[("THC000", k, "t4")]
        for off, n in enumerate(["se", "powerCmass", "calcmass", "x"], 1):
            fill(("THC000", k, n), t4 + off)
    # Conductions: lambdas follow the later of the two port heat flows.
    for k in range(1, 12):
        top = max(num[("THCD00", k, "dh1")], num[("THCD00", k, "dh2")])
        for off, n in enumerate(["lambda", "lambda1", "lambda2"], 1):
            fill(("THCD00", k, n), top + off)
    # Convections: their internal variables follow dh2.
    for p in range(1, 5):
        d2 = num[("THGCV2", p, "dh2")]
        for off, n in enumerate(["Re", "Pr", "Gr", "NuFree", "NuForced", "hconv"], 1):
            fill(("THGCV2", p, n), d2 + off)
    # Cells 2 and 3: the heat flow follows the mass temperature, as for the others.
    for c in (2, 3):
        fill(("ESSBATCA01", c, "dh"), num[("THC000", md.CELL_MASS[c], "t1")] + 1)
    # Run statistics: one block around adams_2.
    base = num[("RSTAT", 1, "adams_2")] - 16
    for off, n in enumerate(expand_names("RSTAT")):
        fill(("RSTAT", 1, n), base + off)
    # Voltage measurement chains m = 2..9, blocks of 16 from 686.
    for m in range(2, 10):
        b = 686 + 16 * (m - 2)
        fill(("EBVT01", m - 1, "vsig"), b)
        fill(("EBVT01", m - 1, "U"), b + 1)
        fill(("ZOH00", m, "tnext"), b + 12)
        slots = [b + 3, b + 4, b + 6, b + 7, b + 8, b + 9, b + 10, b + 11, b + 13, b + 14, b + 15]
        items = [("SIGRAND0", 3 * m - 2, "random"), ("JUN3P", 3 * m + 5, "output"),
                 ("MUL00", m + 4, "outp"), ("JUN3P", 3 * m + 7, "output"),
                 ("SIGRAND0", 3 * m, "random"), ("CONS00", m, "out"),
                 ("JUN3P", 3 * m + 6, "output"), ("SIGRAND0", 3 * m - 1, "random"),
                 ("QUAN0", m, "output"), ("QUAN0", m, "resol0GEN"), ("CONS00", m, "k0GEN")]
        for key, v in zip(items, slots):
            fill(key, v)
    # Electrical nets: each node potential next to the current that flows at the
    # same port, in the pairs the given numbers show.
    pairs = [
        (("EB3N01", 6, "V2"), 247), (("EB3N01", 7, "V2"), 251), (("EB3N01", 7, "V3"), 253),
        (("EB3N03", 23, "V1"), 167), (("EB3N03", 18, "V1"), 133), (("EB3N02", 16, "V3"), 170),
        (("EB3N02", 17, "V3"), 136), (("EB3N03", 25, "V1"), 179), (("EB3N03", 25, "V2"), 181),
        (("ESSBATCA01", 7, "V2"), 182), (("EB3N03", 24, "V1"), 173), (("EB3N03", 24, "V2"), 175),
        (("ESSBATCA01", 8, "V2"), 176), (("EB3N02", 15, "V1"), 205), (("EB3N02", 16, "V1"), 207),
        (("EB3N02", 15, "V3"), 164), (("EB3N02", 17, "V1"), 209),
        (("EB3N02", 2, "V3"), 28), (("EB3N02", 3, "V3"), 40), (("EB3N02", 4, "V3"), 50),
        (("EB3N02", 5, "V3"), 60), (("EB3N02", 7, "V3"), 70), (("EB3N02", 8, "V3"), 142),
        (("EB3N02", 6, "V3"), 81), (("EB3N02", 1, "V3"), 31),
        (("EB3N03", 4, "V1"), 21), (("EB3N03", 4, "V2"), 23), (("EB4N01", 1, "V4"), 24),
        (("EB4N01", 1, "V2"), 829), (("EBAS03", 1, "U"), 831), (("EBAS03", 1, "I"), 832),
        (("EBPOT1", 1, "P"), 823), (("EBPOT1", 1, "Ppos"), 824), (("EBPOT1", 1, "Pneg"), 825),
    ]
    for key, v in pairs:
        fill(key, v)
    # The coolant's convection to ambient follows its duplicate t4, the coolant's own
    # internal variables follow its port-1 heat flow.
    fill(("THGCV0", 1, "dh1"), num[("THC000", 13, "t4")] + 1)
    for off, n in enumerate(["Re", "Pr", "Gr", "NuFree", "NuForced", "hconv"], 2):
        fill(("THGCV0", 1, n), num[("THC000", 13, "t4")] + off)
    for off, n in enumerate(["se", "powerCmass", "calcmass", "x"], 1):
        fill(("THC000", 13, n), num[("THN02", 3, "dh3")] + off)
    # The temperature output's transmitter follows its receiver, as the voltage outputs.
    fill(("SIGTRANS0", 9, "transout"), num[("SIGRECEI0", 18, "output")] + 1)
    # The current measurement chain around its sampled output (531..545).
    fill(("QUAN0", 1, "output"), num[("QUAN0", 1, "resol0GEN")] - 1)
    cur = [("SIGRAND0", 1, "random"), ("JUN3P", 1, "output"), ("SPLT0", 1, "out1"),
           ("SPLT0", 1, "out2"), ("FXY0", 1, "output"), ("SIGRAND0", 3, "random"),
           ("MUL00", 1, "outp"), ("JUN3P", 2, "output")]
    slots = [v for v in range(531, 546) if v not in used]
    for key, v in zip(cur, slots):
        fill(key, v)
    # Voltage outputs: each transmitter's signal follows its receiver's output.
    for r in range(10, 18):
        fill(("SIGTRANS0", r, "transout"), num[("SIGRECEI0", r, "output")] + 1)

    # Switches and the load constant: their linked variables lie after the reset
    # integrator's, switch 1 first, then constant 1, then switches 2 to 17.
    free = sorted(set(range(NVARS)) - used)
    region = [v for v in free if v > 571]
    keys = [("SW00", 1, n) for n in ("thold0GEN", "vbelow0GEN", "vabove0GEN")]
    keys += [("CONS00", 1, "out"), ("CONS00", 1, "k0GEN")]
    for s in range(2, 18):
        keys += [("SW00", s, n) for n in md.TYPE_VARS["SW00"]]
    for key, v in zip(keys, region):
        fill(key, v)

    # Everything else: in instance order, own variables in declared order, each into
    # the lowest free number.
    rest = []
    for t, i in [("expseu", 1)] + instances:
        for n in expand_names(t):
            if (t, i, n) not in num:
                rest.append((t, i, n))
    free = sorted(set(range(NVARS)) - used)
    if len(free) != len(rest):
        raise ValueError(f"{len(rest)} variables for {len(free)} free numbers")
    for key, v in zip(rest, free):
        fill(key, v, "filled in order")
    return num, src


KNOWN_TITLES = {
    ("THC000", "t1"): ("temperature", "degC"),
    ("THC000", "t2"): ("duplicate of temperature", "degC"),
    ("THC000", "t3"): ("duplicate of temperature", "degC"),
    ("THC000", "t4"): ("duplicate of temperature", "degC"),
    ("RIN00", "output"): ("output from integrator", ""),
    ("EBPS03", "I"): ("output current", "A"),
    ("EBPOT1", "Enpos"): ("positive energy", "J"),
    ("EBPOT1", "Enneg"): ("negative energy", "J"),
    ("ESSBATCA01", "soc"): ("state of charge", "%"),
    ("ESSBATCA01", "U"): ("input voltage", "V"),
    ("ESSBATCA01", "deltaUdiff"): ("diffusion voltage drop", "V"),
    ("THN02", "t1"): ("duplicate of temperature at port 3", "degC"),
    ("THN02", "t2"): ("duplicate of temperature at port 3", "degC"),
    ("QUAN0", "resol0GEN"): ("quantizing resolution - Linked variable", ""),
    ("RIN00", "k0GEN"): ("value of gain - Linked variable", ""),
    ("RIN00", "smax0GEN"): ("maximum permitted output value - Linked variable", ""),
    ("RIN00", "smin0GEN"): ("minimum permitted output value - Linked variable", ""),
    ("RIN00", "outlim0GEN"): ("limit output - Linked variable", ""),
    ("RIN00", "triggerevent0GEN"): ("reset event - Linked variable", ""),
    ("RIN00", "resetValue0GEN"): ("value after reset - Linked variable", ""),
    ("SW00", "thold0GEN"): ("threshold input switch value - Linked variable", ""),
    ("SW00", "vbelow0GEN"): ("output value when input is below threshold - Linked variable", ""),
    ("SW00", "vabove0GEN"): ("output value when input is above threshold - Linked variable", ""),
    ("CONS00", "k0GEN"): ("constant value - Linked variable", ""),
    ("EBPOT1", "Iup"): ("duplicate of the current at port 1", "A"),
    ("EBPOT1", "Vup"): ("duplicate of the potential at port 3", "V"),
    ("EBCT10", "I"): ("output current", "A"),
    ("EBCT10", "vsig"): ("measured current signal", ""),
    ("EBCT10", "U"): ("output voltage", "V"),
    ("SGN10", "outp"): ("sign reversed duplicate of the input signal at port 2", ""),
}


def main(outdir):
    instances = all_instances()
    num, nsrc = number_variables(instances)
    inputs = ["command_cell1", "command_cell2", "command_cell3", "command_cell4", "command_cell5",
              "command_cell6", "command_cell7", "command_cell8", "SoC", "Ich_max"]
    outputs = [("SIGRECEI0", i, "output") for i in range(9, 19)]
    out_titles = ["I", "U1", "U2", "U3", "U4", "U5", "U6", "U7", "U8", "T"]

    roles = {}
    for t, vs in md.STATE_VARS.items():
        for i in range(1, md.INSTANCE_COUNTS[t] + 1):
            for n in vs:
                roles[(t, i, n)] = "state"
    for t, vs in md.FIXED_VARS.items():
        for i in range(1, md.INSTANCE_COUNTS[t] + 1):
            for n in vs:
                roles[(t, i, n)] = "fixed"
    for t, vs in md.DISC_VARS.items():
        for i in range(1, md.INSTANCE_COUNTS[t] + 1):
            for n in vs:
                roles[(t, i, n)] = "linked" if n.endswith("0GEN") else "discrete"
    for n in inputs:
        roles[("expseu", 1, n)] = "input"
    for key in outputs:
        roles[key] = "output"

    # State order: thermal masses 1-12, integrator, coolant, source current, energies,
    # then three per cell.
    state_list = [("THC000", k, "t1") for k in range(1, 13)] + [
        ("RIN00", 1, "output"), ("THC000", 13, "t1"), ("EBPS03", 1, "I"),
        ("EBPOT1", 1, "Enpos"), ("EBPOT1", 1, "Enneg")]
    for c in range(1, 9):
        state_list += [("ESSBATCA01", c, "soc"), ("ESSBATCA01", c, "U"),
                       ("ESSBATCA01", c, "deltaUdiff")]
    state_index = {k: s for s, k in enumerate(state_list)}
    disc_list = sorted((k for k, r in roles.items() if r in ("discrete", "linked")), key=lambda k: num[k])
    disc_index = {k: s for s, k in enumerate(disc_list)}
    fixed_order = ([("THTS1", 1, "t1"), ("EBZC01", 1, "I1")] + [("THTS1", i, "t1") for i in range(2, 7)]
                   + [("EBZC01", 2, "I1"), ("THTS1", 7, "t1"), ("THTS1", 8, "t1")]
                   + [("THHF0", i, "dh1") for i in range(1, 15)]
                   + [("EBCT10", 1, "U"), ("THTS0", 1, "dh1"), ("THHF0", 15, "dh1")])
    for k in range(1, 9):
        fixed_order += [("EBVT01", k, "I1"), ("EBVT01", k, "I3"), ("EBVT01", k, "I")]
    fixed_order.append(("EBZV01", 1, "V1"))

    os.makedirs(outdir, exist_ok=True)

    def write(name, rows):
        with open(os.path.join(outdir, name), "w") as f:
            for r in rows:
                f.write(json.dumps(r, separators=(", ", ": ")) + "\n")

    # Variables.
    byn = {v: k for k, v in num.items()}
    rows = []
    for v in range(NVARS):
        t, i, n = byn[v]
        base = n.rsplit("_", 1)[0] if t == "RSTAT" and n[-1].isdigit() and "_" in n else n
        title, unit = KNOWN_TITLES.get((t, base), (None, ""))
        tsrc = "given"
        if title is None and (t, base) in md.MEANINGS:
            title, unit = md.MEANINGS[(t, base)]
            tsrc = "filled from the variable's meaning"
        if title is None:
            title, tsrc = n, "filled with the variable name"
        if t == "RSTAT" and base in ("adams", "bdf"):
            title = f"[{n.rsplit('_', 1)[1]}] {title}"
            if base == "adams":
                tsrc = "given"
        if t == "expseu":
            title, tsrc = n, "given"
        r = {"num": v, "type": t, "inst": i, "name": n, "title": title, "unit": unit,
             "title_source": tsrc, "hidden": (t, base) in md.HIDDEN_VARS,
             "role": roles.get((t, i, n), ""), "number_source": nsrc[(t, i, n)]}
        # Identifiers and alias paths of the description lines: two are given, the
        # rest are unique numbers above them; array elements share their array's.
        first = num[(t, i, f"{base}_1")] if t == "RSTAT" and base in ("adams", "bdf") else v
        r["param_id"] = {266: 87265, 274: 87261}.get(first, 88000 + first)
        r["param_id_source"] = "given" if first in (266, 274) else "filled"
        if t == "THC000":
            r["alias"], r["alias_source"] = f"th_c_{15 + i}", ("given" if i == 1 else "filled by the pattern")
        elif t != "expseu":
            r["alias"], r["alias_source"] = f"{t.lower()}_{i}", "filled"
        if t == "RSTAT" and base in ("adams", "bdf"):
            r["array"] = base
            r["element"] = int(n.rsplit("_", 1)[1])
        if (t, i, n) in state_index:
            r["state_index"] = state_index[(t, i, n)]
        if (t, i, n) in disc_index:
            r["disc_index"] = disc_index[(t, i, n)]
        if (t, i, n) in fixed_order:
            r["fixed_index"] = fixed_order.index((t, i, n))
        if t == "expseu":
            r["input_index"] = inputs.index(n)
        if (t, i, n) in outputs:
            r["output_index"] = outputs.index((t, i, n))
            r["output_title"] = out_titles[outputs.index((t, i, n))]
        rows.append(r)
    write("variables.jsonl", rows)

    # Instances and their slices.
    kinds = ["rp", "ip", "tp", "rs", "is", "ps"]
    pos = dict.fromkeys(kinds, 0)
    named = md.instance_name_order()
    init = md.init_order()
    inst_rows = []
    slices = {}
    for t, i in instances:
        lens = md.SLICES.get(t, (0,) * 6)
        r = {"type": t, "inst": i}
        if (t, i) in named:
            r["name_index"] = named.index((t, i))
        r["init_position"] = init.index((t, i))
        sl = {}
        for k, ln in zip(kinds, lens):
            if ln:
                sl[k] = [pos[k], ln]
                pos[k] += ln
        r["slices"] = sl
        slices[(t, i)] = sl
        if t in ("SIGTRANS0", "SIGRECEI0"):
            r["size_params"] = [1, 1]
        elif t == "SIGFXA01":
            r["size_params"] = [1]
        elif t == "GENSUM1":
            r["size_params"] = [2, 1]
        inst_rows.append(r)
    write("instances.jsonl", inst_rows)

    # Parameter records.
    import values as vals
    prow = []
    counters = dict.fromkeys(["rp", "ip", "tp", "fix", "st"], 0)
    for ni, (t, i) in enumerate(named):
        nr, niv, nt, nst, nfx, nds, _ = md.PARAM_RECORDS[t]
        treal = {p for p, _ in md.TUNABLE_REAL.get(t, [])}
        tint = {p for p, _ in md.TUNABLE_INT.get(t, [])}
        recs = []
        for p in range(1, nr + 1):
            recs.append((1, "rp", p, None, p in treal))
        for p in range(1, niv + 1):
            recs.append((0, "ip", p, None, p in tint))
        for p in range(1, nt + 1):
            recs.append((2, "tp", p, None, False))
        for n in md.STATE_VARS.get(t, [])[:nst]:
            recs.append((4, "st", 0, (t, i, n), False))
        for n in md.FIXED_VARS.get(t, [])[:nfx]:
            recs.append((3, "fix", 0, (t, i, n), False))
        for n in md.DISC_VARS.get(t, [])[:nds]:
            recs.append((5, "disc", 0, (t, i, n), False))
        for kind, arr, p, var, tun in recs:
            if kind == 5:
                index = disc_index[var]
            elif kind == 4:
                index = state_index[var]
                counters["st"] += 1
            elif kind == 3:
                index = counters["fix"]
                counters["fix"] += 1
            else:
                index = counters[arr]
                counters[arr] += 1
            value, vsrc = vals.value_of(t, i, kind, p, var)
            r = {"record": len(prow), "kind": kind, "index": index,
                 "var": num[var] if var else -1, "name_index": ni, "tunable": tun,
                 "type": t, "inst": i, "position": p if var is None else None,
                 "value": value, "value_source": vsrc}
            if var:
                r["var_name"] = ref(*var)
                del r["position"]
            if tun:
                table = md.TUNABLE_REAL if kind == 1 else md.TUNABLE_INT
                linked = dict(table[t])[p]
                r["linked_var"] = num[(t, i, linked)]
                r["linked_name"] = ref(t, i, linked)
            prow.append(r)
    write("parameters.jsonl", prow)

    # Residual steps.
    steps = []
    for item in md.residual_order():
        if item[0] == "eq":
            _, t, i, names = item
            for n in names:
                op, operands = md.inline_operands(t, i, n)
                s = {"step": len(steps), "kind": "eq", "type": t, "inst": i, "lhs": ref(t, i, n),
                     "lhs_num": num[(t, i, n)], "op": op,
                     "operands": [ref(*o) for o in operands],
                     "operand_nums": [num[o] for o in operands]}
                if op == "sensor":
                    rp0 = slices[(t, i)]["rp"][0]
                    s["params"] = [f"RP[{rp0}]", f"RP[{rp0 + 1}]"]
                if op == "transducer":
                    rp0 = slices[(t, i)]["rp"][0]
                    s["params"] = [f"RP[{rp0}]", f"RP[{rp0 + 1}]", f"RS[{slices[(t, i)]['rs'][0]}]"]
                steps.append(s)
        elif item[0] == "scratch":
            _, k, src = item
            steps.append({"step": len(steps), "kind": "scratch", "element": k, "source": ref(*src),
                          "source_num": num[src]})
        else:
            _, t, i, func = item
            args = []
            for kind, payload in md.call_args(t, i, func):
                a = {"k": kind}
                if kind in ("var", "state"):
                    a["ref"] = ref(*payload)
                    a["v"] = num[payload]
                    if payload[2] in ("adams_1", "bdf_1"):
                        a["dim"] = 12 if payload[2] == "adams_1" else 5
                elif kind == "deriv":
                    a["ref"] = ref(*payload)
                    a["ydot"] = state_index[payload]
                elif kind in kinds:
                    a["start"] = slices[(t, i)][kind][0]
                args.append(a)
            s = {"step": len(steps), "kind": "call", "func": func, "type": t, "inst": i, "args": args}
            if func.startswith("escsdcdci06_macro"):
                m = int(func[len("escsdcdci06_macro")])
                s["result"] = ref(t, i, md.RESULT_OF_PIECE[m])
                s["result_num"] = num[(t, i, md.RESULT_OF_PIECE[m])]
            if func == "ebpot1_output_":
                s["result"] = ref(t, i, "output")
                s["result_num"] = num[(t, i, "output")]
            steps.append(s)
    # Read and write sets by the rule that the checker applies.
    import check

    class _Sets(check.Checker):
        def __init__(self, steps, variables):
            self.steps = steps
            self.bynum = {v["num"]: v for v in variables}

    for s, (r, w) in zip(steps, _Sets(steps, rows).derive_sets()):
        order = lambda e: (e[0], int(e[1:]))
        s["reads"] = sorted(r, key=order)
        s["writes"] = sorted(w, key=order)
    write("steps.jsonl", steps)

    # Initialisation calls.
    init_rows = []
    for pos_, (t, i) in enumerate(init):
        args = []
        for kind, payload in md.init_args(t, i):
            a = {"k": kind}
            if kind == "fixed":
                a["ref"] = ref(*payload)
                a["v"] = num[payload]
            elif kind == "state":
                a["ref"] = ref(*payload)
                a["y"] = state_index[payload]
            elif kind == "disc":
                a["ref"] = ref(*payload)
                a["d"] = disc_index[payload]
            elif kind in kinds:
                a["start"] = slices[(t, i)][kind][0]
            args.append(a)
        init_rows.append({"position": pos_, "func": t.lower() + "in_", "type": t, "inst": i,
                          "args": args})
    write("init.jsonl", init_rows)
    # End-of-run calls: the instances that own memory, in initialisation order, with
    # their initialisers' arguments.
    end_rows = [dict(r, position=k, func=r["type"].lower() + "end_")
                for k, r in enumerate(r for r in init_rows if r["type"] in ("THC000", "THCD00"))]
    write("end.jsonl", end_rows)

    write("value_templates.jsonl", vals.templates())
    write("globals.jsonl", [{"index": k, "name": n, "value": v, "type": t}
                            for k, (n, v, t) in enumerate(md.globals_list())])
    import registry
    write("prototypes.jsonl", registry.prototypes())
    import members
    write("members.jsonl", members.expected(num))
    write("given.jsonl", [{"num": v, "var": ref(*k)} for k, v in sorted(md.given_numbers().items(), key=lambda kv: kv[1])])


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "..", "model", "description"))
