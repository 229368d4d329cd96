"""Expected column-evaluator members, transcribed from the given member tables and
step lists (not derived from the selection rule, which check.py
applies to the description and compares with these)."""
import modeldata as md

ALL35 = [0, 2, 3, 5, 6, 8, 9, 11, 14, 15, 16] + list(range(17, 41))

# member: (state variable, seed copies, run calls, in-line equations, result stores, derivs)
TABLE = {
    0: (266, [268, 270, 272], 4, 4, 0, [0, 1, 17, 18, 19]),
    1: (283, [285, 277, 287], 7, 7, 0, [0, 1, 2, 13]),
    2: (298, [300, 292, 302], 6, 5, 0, [1, 2, 3, 20, 21, 22]),
    3: (313, [315, 307, 317], 6, 5, 0, [2, 3, 4, 23, 24, 25]),
    4: (328, [330, 322, 332], 7, 8, 0, [3, 4, 5, 13]),
    5: (343, [345, 337, 347], 6, 5, 0, [4, 5, 6, 26, 27, 28]),
    6: (358, [360, 352, 362], 6, 5, 0, [5, 6, 7, 29, 30, 31]),
    7: (373, [375, 367, 377], 7, 9, 0, [6, 7, 8, 13]),
    8: (388, [390, 382, 392], 6, 5, 0, [7, 8, 9, 32, 33, 34]),
    9: (403, [405, 397, 407], 6, 5, 0, [8, 9, 10, 35, 36, 37]),
    10: (418, [420, 412, 422], 7, 9, 0, [9, 10, 11, 13]),
    11: (433, [435, 427, 437], 4, 4, 0, [10, 11, 38, 39, 40]),
    12: (558, [], 3, 1, 0, [12, 14]),
    13: (680, [495, 461, 546, 678, 549], 12, 17, 0, [1, 4, 7, 10, 13]),
    14: (821, [817], 21, 42, 1, ALL35),
    15: (827, [], 2, 0, 1, [15, 16]),
    16: (828, [], 2, 0, 1, [15, 16]),
}
VOLTAGE = {1: (892, 73, 113, 42, 60, 10), 2: (963, 76, 122, 43, 62, 11),
           3: (1034, 79, 131, 44, 64, 12), 4: (1105, 82, 140, 45, 66, 13),
           5: (1176, 85, 149, 46, 68, 14), 6: (1247, 88, 158, 47, 70, 15),
           7: (1318, 91, 167, 48, None, None), 8: (1389, 94, 176, 49, None, None)}
CHARGE = {1: (891, 946), 2: (962, 1017), 3: (1033, 1088), 4: (1104, 1159), 5: (1175, 1230),
          6: (1246, 1301), 7: (1317, 1372), 8: (1388, 1443)}


def eq(t, i, *names):
    return [f"eq {t}_{i}.{n}" for n in names]


def call(func, i):
    return [f"call {func} {i}"]


def copies(k):
    return eq("THC000", k, "t2", "t3", "t4")


def cond(k):
    return call("thcd00_", k) + eq("THCD00", k, "dh2")


def masses(*ks):
    return [s for k in ks for s in call("thc000_", k)]


def thermal_steps():
    s = {}
    s[0] = copies(1) + call("essbatca01_", 1) + cond(1) + masses(1, 2)
    s[1] = (copies(2) + call("thgcv2_", 1) + eq("THGCV2", 1, "dh2") + eq("THN02", 3, "dh3")
            + masses(13) + cond(1) + cond(2) + masses(1, 2, 3))
    for m, cell in ((2, 2), (3, 3), (5, 4), (6, 5), (8, 6), (9, 7)):
        k = m + 1
        s[m] = copies(k) + call("essbatca01_", cell) + cond(k - 1) + cond(k) + masses(k - 1, k, k + 1)
    sums = {2: ["THN02_1", "THN02_3"], 3: ["THN02_2", "THN02_1", "THN02_3"],
            4: ["THN02_2", "THN02_1", "THN02_3"]}
    for m, p in ((4, 2), (7, 3), (10, 4)):
        k = m + 1
        tail = masses(12, 10, 11) if m == 10 else masses(k - 1, k, k + 1)
        s[m] = (copies(k) + call("thgcv2_", p) + eq("THGCV2", p, "dh2")
                + [f"eq {n}.dh3" for n in sums[p]] + masses(13) + cond(k - 1) + cond(k) + tail)
    s[11] = copies(12) + call("essbatca01_", 8) + cond(11) + masses(12, 11)
    s[13] = (eq("THN02", 3, "t1", "t2") + copies(13) + call("thgcv2_", 1) + eq("THGCV2", 1, "dh2")
             + eq("THN02", 1, "t1", "t2") + eq("THN02", 2, "t1", "t2") + eq("THTS0", 1, "outt")
             + call("sigtrans0_", 9) + call("thgcv0_", 1)
             + call("thgcv2_", 2) + eq("THGCV2", 2, "dh2") + call("thgcv2_", 3) + eq("THGCV2", 3, "dh2")
             + call("thgcv2_", 4) + eq("THGCV2", 4, "dh2") + eq("THN02", 2, "dh3")
             + call("sigrecei0_", 18) + eq("THN02", 1, "dh3") + eq("THN02", 3, "dh3")
             + masses(13, 2, 5, 8, 11))
    return s


def piece(m, c):
    return call(f"escsdcdci06_macro{m}_", c)


def g9_tail():
    """G9 from the module current on, and G10."""
    s = eq("EB3N03", 3, "I3") + call("ebct10_", 1) + eq("EBCT10", 1, "vsig", "I3") + call("zoh00_", 1)
    s += eq("EB3N02", 9, "I2")
    for c in range(1, 9):
        s += eq("EB3N03", md.CELL_UPPER[c], "I3") + eq("ESSBATCA01", c, "I1")
        s += eq("EB3N03", md.CELL_LOWER[c], "I3")
        s += eq("EB3N02", c + 9, "I2") if c < 8 else eq("EB3N02", 17, "I2")
    s += eq("EB3N03", 4, "I3") + eq("EB4N01", 1, "I1")
    s += [x for c in range(1, 9) for x in call("essbatca01_", c)]
    s += masses(12, 1, 3, 4, 6, 7, 9, 10)
    return s


def member18_after_seed():
    s = eq("ESSBATCA01", 1, "V2") + eq("EB3N03", 1, "V1", "V2") + eq("EB3N02", 9, "V1", "V3")
    s += eq("EBCT10", 1, "V1")                                             # G1
    s += call("ebvt01_", 1) + call("zoh00_", 2) + piece(3, 1)              # G2
    for n in (3, 5, 6, 7, 8, 9, 19, 20, 27):                               # G3
        s += eq("EB3N03", n, "V1", "V2")
    s += eq("EBPOT1", 1, "Vup")
    s += call("ebpot1_output_", 1) + call("ebas03_", 1)                    # G4
    for j in range(1, 8):                                                  # G5
        s += piece(1, j) + piece(4, j) + piece(5, j)
    s += eq("EB3N03", 10, "V1", "V2") + call("ebps03_", 1) + call("ebpot1_", 1)  # G6
    for j in range(1, 8):                                                  # G7
        s += piece(0, j) + eq("ESCSDCDCI06", j, "I5", "I6") + piece(2, j)
    s += piece(1, 8) + piece(4, 8) + piece(5, 8)
    for j in range(1, 8):                                                  # G8
        s += call("escsdcdci06_", j) + eq("ESCSDCDCI06", j, "I2", "I3")
    s += piece(0, 8) + eq("ESCSDCDCI06", 8, "I5", "I6") + piece(2, 8)
    for n in (1, 2, 3, 4, 5, 7, 8):
        s += eq("EB3N02", n, "I2")
    s += call("escsdcdci06_", 8) + eq("ESCSDCDCI06", 8, "I2", "I3") + eq("EB3N02", 6, "I2")
    for n in (10, 20, 19, 9, 8, 7, 6, 5):                                  # G9
        s += eq("EB3N03", n, "I3")
    return s + g9_tail()


def block(j):
    c = md.CELL_CONVERTER[j]
    s = eq("ESSBATCA01", j, "V2") + eq("EB3N03", md.CELL_UPPER[j], "V1", "V2")
    s += eq("EB3N02", j + 8, "V1", "V3") + eq("EB3N01", j - 1, "V2", "V3")
    s += call("ebvt01_", j) + call("zoh00_", j + 1) + piece(3, c)
    return s + eq("EB3N03", md.CELL_LOWER[j - 1], "V1", "V2")


def expected(num):
    rows = []
    steps = thermal_steps()
    for m, (sv, cp, nc, ne, nr, dv) in TABLE.items():
        r = {"member": m, "state_num": sv, "seed_copies": cp, "run_calls": nc, "equations": ne,
             "result_stores": nr, "derivs": dv}
        if m in steps:
            r["steps"] = steps[m]
        rows.append(r)
    rows[12]["steps"] = (call("rin00_", 1) + call("sigfxa01_", 1) + eq("SGN10", 1, "outp")
                         + call("ebps03_", 1))
    for m in (15, 16):
        rows[m]["steps"] = call("ebpot1_output_", 1) + call("ebpot1_", 1)
    rows[14]["steps"] = (eq("EBPS03", 1, "I2") + eq("EBPOT1", 1, "Iup") + eq("EBPS03", 1, "I1")
                         + eq("EB3N03", 27, "I3") + call("ebpot1_output_", 1) + call("ebps03_", 1)
                         + call("ebpot1_", 1) + g9_tail())
    for c in range(1, 9):
        base = 17 + 3 * (c - 1)
        mass = md.CELL_MASS[c]
        dv = sorted([mass - 1 if mass <= 12 else 13, base, base + 1, base + 2])
        sv_soc, sv_diff = CHARGE[c]
        for m, sv in ((base, sv_soc), (base + 2, sv_diff)):
            rows.append({"member": m, "state_num": sv, "seed_copies": [], "run_calls": 2,
                         "equations": 0, "result_stores": 0, "derivs": dv,
                         "steps": call("essbatca01_", c) + masses(mass)})
        sv, nc, ne, nr, fu, tu = VOLTAGE[c]
        st = [x for j in range(c, 1, -1) for x in block(j)] + member18_after_seed()
        r = {"member": base + 1, "state_num": sv, "seed_copies": [], "run_calls": nc,
             "equations": ne, "result_stores": nr, "derivs": ALL35, "steps": st}
        if fu is not None:
            r["flag_uses"] = fu
            r["time_uses"] = tu
        rows.append(r)
    rows = sorted(rows, key=lambda r: r["member"])
    # Steps of the residual between a voltage member's first and last step, and how
    # many of them it leaves out.
    for mem, left in ((18, 105), (21, 111), (24, 117), (27, 123), (30, 129), (33, 137)):
        rows[mem]["left_out_in_span"] = left
        rows[mem]["span"] = rows[mem]["run_calls"] + rows[mem]["equations"] + left
    rows[18]["added_without_discrete_stop"] = 15
    rows[14]["added_without_discrete_stop"] = 9
    rows[36]["eq_ops"] = {"copy": 99, "sum": 50, "sum3": 1, "neg": 16, "transducer": 1}
    rows[39]["eq_ops"] = {"copy": 107, "sum": 51, "sum3": 1, "neg": 16, "transducer": 1}
    return rows
