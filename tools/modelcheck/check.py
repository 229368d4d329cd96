#!/usr/bin/env python3
"""Checks the battery-module model description (model/description/*.jsonl).

Proves the counts of the model definition, the given variable numbers, the
parameter records and slices, the one-writer and written-before-read rules of
the residual, the argument lists against the prototype registry, and that the
column-evaluator selection rule applied to the residual reproduces the expected
member table and step lists.

Usage: check.py <description directory>
Exit status 0 when every check passes, 1 otherwise; every failure is printed
with the step, variable or count that is wrong.
"""
import json
import math
import os
import re
import sys
from collections import Counter, defaultdict

import modeldata

# Counts that the model definition fixes.
N_VARS = 1460
N_VAR_RECORDS = 1445
N_HIDDEN = 54
N_STATES = 41
N_DISC = 84
N_LINKED = 75
N_INPUTS = 10
N_OUTPUTS = 10
N_FIXED = 52
N_INSTANCES = 319
N_NAMED_INSTANCES = 201
N_PARAM_RECORDS = 2274
PARAM_KIND_COUNTS = {1: 1216, 0: 531, 2: 350, 3: 52, 4: 41, 5: 84}
N_TUNABLE_REAL = 72
N_TUNABLE_INT = 3
STORE_LENGTHS = {"rp": 1216, "ip": 531, "tp": 350, "rs": 152, "is": 562, "ps": 48}
N_RUN_CALLS = 227
N_EQUATIONS = 348
N_SCRATCH = 2
N_RESULT_STORES = 49

# Per-type facts (instances, parameter records, slice lengths) have one
# source, the transcribed facts that the builder also uses.  What keeps them
# honest here is independent of them: the totals above, which the per-type
# facts must add up to (check_facts), and the selection rule.
INSTANCES_PER_TYPE = modeldata.INSTANCE_COUNTS
# Records per instance: real, integer, text, state, fixed, discrete initial values, tunable.
RECORDS_PER_TYPE = modeldata.PARAM_RECORDS
# Slice lengths: real, integer, text parameters; real, integer, pointer stores.
SLICES_PER_TYPE = modeldata.SLICES
SLICE_KINDS = ["rp", "ip", "tp", "rs", "is", "ps"]
# Run calls per run function, and in-line equations per element type.
CALLS_PER_FUNC = {
    "sigrand0_": 27, "sigtrans0_": 18, "sigrecei0_": 18, "sw00_": 17, "thc000_": 13,
    "thcd00_": 11, "zoh00_": 9, "quan0_": 9, "cons00_": 9, "essbatca01_": 8, "ebvt01_": 8,
    "escsdcdci06_": 8, "escsdcdci06_macro0_": 8, "escsdcdci06_macro1_": 8,
    "escsdcdci06_macro2_": 8, "escsdcdci06_macro3_": 8, "escsdcdci06_macro4_": 8,
    "escsdcdci06_macro5_": 8, "ud00_": 4, "thgcv2_": 4, "thsd00_": 3, "ebzc01_": 2,
    "thgcv0_": 1, "sigfxa01_": 1, "rstat_": 1, "rin00_": 1, "gensum1_": 1, "fxy0_": 1,
    "ebps03_": 1, "ebpot1_": 1, "ebpot1_output_": 1, "ebct10_": 1, "ebas03_": 1,
}
EQUATIONS_PER_TYPE = {
    "EB3N01": 21, "EB3N02": 51, "EB3N03": 81, "EB4N01": 4, "JUN3P": 34, "MUL00": 13,
    "SPLT0": 22, "SGN10": 1, "THN02": 9, "THTS0": 1, "EBCT10": 3, "THC000": 39, "THCD00": 11,
    "THGCV2": 4, "ESCSDCDCI06": 32, "ESSBATCA01": 16, "EBPS03": 2, "EBPOT1": 2, "EBAS03": 2,
}
VALUE_FUNCS = ("escsdcdci06_macro", "ebpot1_output_")
# Value strings by record kind and form.
VALUE_FORMS = {
    (0, "plain"): 504, (0, "global"): 27,
    (1, "plain"): 1056, (1, "global"): 140, (1, "arithmetic"): 20,
    (2, "file"): 76, (2, "expression"): 158, (2, "number"): 112, (2, "material"): 3, (2, "sign"): 1,
    (3, "printed"): 52, (4, "printed"): 20, (4, "global"): 21, (5, "printed"): 84,
}
_NUMBER = re.compile(r"^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$")
_PRINTED = re.compile(r"^-?\d\.\d{14}e[-+]\d\d$")


UNITS_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "units", "ZEL.units")
IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")


def known_units(path):
    """The unit names of a units file: every non-comment line's name, before its
    conversion ("name -> target factor"), without the angle brackets that mark a
    group's reference unit."""
    names = set()
    with open(path) as f:
        for line in f:
            s = line.strip()
            if s and not s.startswith("#"):
                names.add(s.partition("->")[0].strip().strip("<>"))
    return names


def value_form(kind, v):
    """The form of a value string: plain number, printed number (14 digits after the
    point, exponent form), expression of global parameters, arithmetic of numbers,
    or for texts a file name, expression, number, material name or sign string."""
    if kind == 2:
        if v.endswith(".data"):
            return "file"
        if _NUMBER.match(v):
            return "number"
        if v in ("aluminum", "cell", "coolant"):
            return "material"
        if v and set(v) <= set("+-"):
            return "sign"
        return "expression"
    if kind in (3, 4, 5) and _PRINTED.match(v):
        return "printed"
    if kind == 0 and re.match(r"^[-+]?\d+$", v):
        return "plain"
    if kind == 1 and _NUMBER.match(v):
        return "plain"
    if re.search(r"[A-Za-z_]", re.sub(r"\d[eE][-+]?\d", "", v)):
        return "global"
    return "arithmetic"


def evaluate(expr, names):
    """Value of a numeric value string: numbers, + - * / ^, parentheses and named
    global parameters. Raises ValueError for anything else."""
    import ast
    tree = ast.parse(expr.replace("^", "**"), mode="eval")

    def ev(n):
        if isinstance(n, ast.Expression):
            return ev(n.body)
        if isinstance(n, ast.Constant) and isinstance(n.value, (int, float)):
            return float(n.value)
        if isinstance(n, ast.Name):
            if n.id not in names:
                raise ValueError(f"unknown global parameter {n.id}")
            return names[n.id]
        if isinstance(n, ast.UnaryOp) and isinstance(n.op, (ast.USub, ast.UAdd)):
            v = ev(n.operand)
            return -v if isinstance(n.op, ast.USub) else v
        if isinstance(n, ast.BinOp):
            a, b = ev(n.left), ev(n.right)
            ops = {ast.Add: lambda: a + b, ast.Sub: lambda: a - b, ast.Mult: lambda: a * b,
                   ast.Div: lambda: a / b, ast.Pow: lambda: a ** b}
            for k, f in ops.items():
                if isinstance(n.op, k):
                    return f()
        raise ValueError(f"cannot evaluate {expr!r}")
    return ev(tree)


# Values given for this model: (type, instances, array, 1-based
# position, value). Numbers are compared after evaluation, texts as written.
# In-line equations given with their variable numbers, in the
# form "V[lhs] = expression"; operand order matters (results must be bit-identical).
STATED_EQUATIONS = """
V[278] = -V[265]; V[282] = -V[293]; V[308] = -V[297]; V[323] = -V[312]; V[327] = -V[338]
V[353] = -V[342]; V[368] = -V[357]; V[372] = -V[383]; V[398] = -V[387]; V[413] = -V[402]
V[417] = -V[428]; V[462] = -V[286]; V[470] = -V[331]; V[478] = -V[376]; V[486] = -V[421]
V[494] = V[495]; V[469] = V[495]; V[485] = V[494]; V[477] = V[494]
V[493] = V[486] + V[478]; V[496] = V[493] + V[470]; V[681] = V[496] + V[462]
V[285] = V[283]; V[277] = V[283]; V[287] = V[283]
V[495] = V[680]; V[461] = V[680]; V[546] = V[680]; V[678] = V[680]; V[549] = V[680]
V[818] = -V[557]; V[817] = V[821]; V[673] = V[817]; V[815] = -V[817]; V[16] = V[673] + V[675]
V[4] = V[9] + V[892]; V[1] = V[4]; V[3] = V[4]; V[191] = V[3]; V[193] = V[3]; V[18] = V[193]
V[15] = V[18]; V[17] = V[18]; V[33] = V[15]; V[35] = V[15]; V[43] = V[35]; V[45] = V[35]
V[53] = V[45]; V[55] = V[45]; V[63] = V[55]; V[65] = V[55]; V[73] = V[65]; V[75] = V[65]
V[145] = V[75]; V[147] = V[75]; V[153] = V[147]; V[86] = V[147]; V[674] = V[17]; V[676] = V[17]
V[816] = V[674]; V[83] = V[86]; V[85] = V[86]
V[29] = V[26] + V[30]; V[41] = V[38] + V[29]; V[51] = V[48] + V[41]; V[61] = V[58] + V[51]
V[71] = V[68] + V[61]; V[143] = V[140] + V[71]; V[80] = V[150] + V[143]; V[20] = V[78] + V[80]
V[87] = V[82] + V[84]; V[146] = V[152] + V[87]; V[74] = V[144] + V[146]; V[64] = V[72] + V[74]
V[54] = V[62] + V[64]; V[44] = V[52] + V[54]; V[34] = V[42] + V[44]; V[14] = V[32] + V[34]
V[19] = V[14] + V[16]; V[192] = V[19]; V[2] = V[190] + V[192]
V[5] = V[0] + V[2]; V[8] = V[5]; V[11] = V[6] + V[8]; V[92] = V[194] + V[11]
V[95] = V[90] + V[92]; V[98] = V[95]; V[101] = V[96] + V[98]; V[104] = V[196] + V[101]
V[107] = V[102] + V[104]; V[110] = V[107]; V[113] = V[108] + V[110]; V[116] = V[198] + V[113]
V[119] = V[114] + V[116]; V[122] = V[119]; V[125] = V[120] + V[122]; V[128] = V[200] + V[125]
V[131] = V[126] + V[128]; V[156] = V[131]; V[159] = V[154] + V[156]; V[186] = V[202] + V[159]
V[189] = V[184] + V[186]; V[162] = V[189]; V[165] = V[160] + V[162]; V[180] = V[204] + V[165]
V[183] = V[178] + V[180]; V[168] = V[183]; V[171] = V[166] + V[168]; V[174] = V[206] + V[171]
V[177] = V[172] + V[174]; V[134] = V[177]; V[137] = V[132] + V[134]; V[22] = V[208] + V[137]
V[25] = V[20] + V[22]; V[834] = (V[830] + V[815]) + V[25]
V[94] = V[99] + V[963]; V[91] = V[94]; V[93] = V[94]; V[195] = V[93]; V[10] = V[93]
V[227] = V[195]; V[229] = V[195]; V[7] = V[10]; V[9] = V[10]
V[106] = V[111] + V[1034]; V[103] = V[106]; V[105] = V[106]; V[197] = V[105]; V[100] = V[105]
V[231] = V[197]; V[233] = V[197]; V[97] = V[100]; V[99] = V[100]
V[118] = V[123] + V[1105]; V[115] = V[118]; V[117] = V[118]; V[199] = V[117]; V[112] = V[117]
V[235] = V[199]; V[237] = V[199]; V[109] = V[112]; V[111] = V[112]
V[130] = V[157] + V[1176]; V[127] = V[130]; V[129] = V[130]; V[201] = V[129]; V[124] = V[129]
V[239] = V[201]; V[241] = V[201]; V[121] = V[124]; V[123] = V[124]
V[188] = V[163] + V[1247]; V[185] = V[188]; V[187] = V[188]; V[203] = V[187]; V[158] = V[187]
V[243] = V[203]; V[245] = V[203]; V[155] = V[158]; V[157] = V[158]
"""


# Run calls whose variables (in argument order, states included, nulls and derivative
# entries left out) and slice starts that are given.
def _ess(cell, lo_v2, up_i3, dh, t2, base, rp, ip, tp, is_):
    own = [base + 2 + k for k in range(69)]
    return ("essbatca01_", cell, [lo_v2, up_i3, dh, t2, base, base + 1] + own,
            {"rp": rp, "ip": ip, "tp": tp, "is": is_})


STATED_CALLS = [
    ("thc000_", 10, [403, 402, 404, 398, 406, 408, 409, 410, 411], {"rp": 166, "ip": 109, "is": 11, "ps": 36}),
    ("thc000_", 12, [433, 432, 434, 428, 436, 438, 439, 440, 441], {"rp": 198, "ip": 123, "is": 13, "ps": 44}),
    _ess(7, 169, 183, 404, 405, 1317, 1084, 475, 274, 460),
    _ess(8, 135, 177, 434, 435, 1388, 1150, 502, 312, 511),
    _ess(1, 9, 5, 267, 268, 891, 688, 313, 46, 154),
    ("rin00_", 1, [558, 564, 565, 566, 567, 568, 569, 570, 571], {"rp": 387, "ip": 188}),
    ("sigfxa01_", 1, [557, 558], {"ip": 174, "tp": 36}),
    ("ebps03_", 1, [814, 816, 818, 819, 820, 821], {"rp": 663}),
    ("ebpot1_output_", 1, [817, 674, 827, 828], {"rp": 666, "ip": 271}),
    ("ebct10_", 1, [19, 193, 540], {"rp": 303, "ip": 165, "rs": 50}),
    ("zoh00_", 1, [533, 538, 542], {}),
    ("zoh00_", 2, [691, 686, 698], {}),
]


def parse_stated_equations():
    out = {}
    for item in STATED_EQUATIONS.replace("\n", ";").split(";"):
        item = item.strip()
        if not item:
            continue
        lhs, rhs = (x.strip() for x in item.split("="))
        nums = [int(x) for x in re.findall(r"V\[(\d+)\]", rhs)]
        if rhs.startswith("(") and len(nums) == 3:
            op = "sum3"
        elif rhs.startswith("-"):
            op = "neg"
        elif "+" in rhs:
            op = "sum"
        else:
            op = "copy"
        out[int(lhs[2:-1])] = (op, nums)
    return out


ALL = None
CELL_MASSES = (1, 3, 4, 6, 7, 9, 10, 12)
STATED = [
    ("THSD00", (1,), "ip", 1, 3), ("THSD00", (1,), "ip", 2, 2), ("THSD00", (1,), "tp", 5, "aluminum"),
    ("THSD00", (2,), "ip", 1, 4), ("THSD00", (2,), "ip", 2, 1), ("THSD00", (2,), "ip", 3, 1),
    ("THSD00", (2,), "rp", 3, 1663), ("THSD00", (2,), "rp", 4, 1300), ("THSD00", (2,), "rp", 5, 1.1),
    ("THSD00", (2,), "tp", 5, "cell"),
    ("THSD00", (3,), "ip", 1, 5), ("THSD00", (3,), "ip", 2, 1), ("THSD00", (3,), "ip", 3, 1),
    ("THSD00", (3,), "rp", 3, 1047), ("THSD00", (3,), "rp", 4, 4187), ("THSD00", (3,), "rp", 5, 0.464),
    ("THSD00", (3,), "tp", 5, "coolant"),
    ("THSD00", (2, 3), "rp", 1, -100), ("THSD00", (2, 3), "rp", 2, 660),
    ("THC000", CELL_MASSES, "ip", 1, 4), ("THC000", (2, 5, 8, 11), "ip", 1, 3), ("THC000", (13,), "ip", 1, 5),
    ("THC000", ALL, "ip", 2, 1),
    ("THC000", (1,), "rp", 2, 0.000562104),
    ("THCD00", ALL, "ip", 1, 1),
    ("THGCV2", ALL, "ip", 1, 3), ("THGCV0", ALL, "ip", 1, 3), ("THGCV0", ALL, "rp", 7, 23),
    ("THGCV2", ALL, "ip", 2, 2), ("THGCV0", ALL, "ip", 2, 1),
    ("THTS0", ALL, "rp", 1, 0), ("THTS0", ALL, "rp", 2, 1),
    ("RIN00", ALL, "rp", 1, 1), ("RIN00", ALL, "rp", 2, 10), ("RIN00", ALL, "rp", 3, -10),
    ("RIN00", ALL, "ip", 1, 1), ("RIN00", ALL, "ip", 2, 4), ("RIN00", ALL, "ip", 3, 1),
    ("SIGFXA01", ALL, "rp", 1, 0), ("SIGFXA01", ALL, "rp", 2, 0),
    ("SIGFXA01", ALL, "tp", 1, "Morvellan.data_WXRLAD17/module_power_WXRLAD17_23degC.data"),
] + [("SIGFXA01", ALL, "ip", p, v) for p, v in enumerate((1, 3, 2, 1, 1, 2, 1, 1, 1, 1), 1)] + [
    ("EBPS03", ALL, "rp", 1, 1000), ("EBPS03", ALL, "rp", 2, -1000), ("EBPS03", ALL, "rp", 3, 0.01),
] + [("EBPOT1", ALL, "rp", p, v) for p, v in enumerate((0, 1, 0, 1, 0, 1), 1)] + [
    ("EBPOT1", ALL, "ip", 1, 4), ("EBPOT1", ALL, "ip", 2, 1),
    ("EBCT10", ALL, "rp", 1, 0), ("EBCT10", ALL, "rp", 2, 1), ("EBCT10", ALL, "ip", 1, 1),
    ("ESCSDCDCI06", ALL, "rp", 1, 0.75), ("ESCSDCDCI06", ALL, "rp", 2, 0.1), ("ESCSDCDCI06", ALL, "ip", 1, 1),
    ("ESCSDCDCI06", ALL, "tp", 1, "Iout*Iout*0.116+0.0005*10000*fabs(Uout)/400*fabs(Iout)/20"),
    ("ESSBATCA01", ALL, "ip", 7, 2), ("ESSBATCA01", ALL, "ip", 8, 1),
    ("ESSBATCA01", (1,), "rp", 2, 43.386),
    ("ESSBATCA01", ALL, "tp", 5, "$ZEL/libess/data/NMCCHE40/OCV.data"),
    ("SW00", tuple(range(2, 10)), "rp", 3, 8), ("SW00", (10,), "rp", 2, -8),
    ("GENSUM1", ALL, "ip", 1, 1), ("GENSUM1", ALL, "tp", 1, "++"),
    ("FXY0", ALL, "tp", 1, "1+sign(x,y)"),
    ("SIGRAND0", (1,), "ip", 2, 2), ("SIGRAND0", (3,), "ip", 2, 1002), ("SIGRAND0", (4,), "ip", 2, 3),
    ("SIGRAND0", (1, 3), "rp", 5, 1e30), ("SIGRAND0", (1, 3), "ip", 1, 1), ("SIGRAND0", (2,), "ip", 1, 2),
    ("SIGRAND0", (2,), "rp", 4, 0.01), ("SIGRAND0", (2,), "rp", 5, 1),
    ("SIGRAND0", (1,), "rp", 2, 0.1953125), ("SIGRAND0", (3,), "rp", 2, 0.008),
    ("QUAN0", (1,), "rp", 1, 0.09765625), ("QUAN0", tuple(range(2, 10)), "rp", 1, 0.001220703125),
    ("ZOH00", ALL, "rp", 1, 1),
]
STATED_INITIAL = [("THC000", "t1", ALL, 23), ("THTS1", "t1", ALL, 20), ("ESSBATCA01", "soc", (1,), 93.46),
                  ("ESSBATCA01", "soc", (8,), 88.64), ("ESSBATCA01", "U", ALL, 1e4), ("THHF0", "dh1", ALL, 0),
                  ("EBVT01", "I", ALL, 0), ("EBZV01", "V1", ALL, 0), ("EBZC01", "I1", ALL, 0),
                  ("EBCT10", "U", ALL, 0), ("THTS0", "dh1", ALL, 0)]


class Checker:
    def __init__(self, d):
        self.d = d
        self.failures = []
        self.load()

    def fail(self, msg):
        self.failures.append(msg)

    def expect(self, what, got, want):
        if got != want:
            self.fail(f"count {what}: {got}, expected {want}")

    def read(self, name):
        path = os.path.join(self.d, name)
        rows = []
        with open(path) as f:
            for ln, line in enumerate(f, 1):
                line = line.strip()
                if not line:
                    continue
                try:
                    rows.append(json.loads(line))
                except json.JSONDecodeError as e:
                    raise SystemExit(f"{name}:{ln}: not a JSON record: {e}")
        return rows

    def load(self):
        self.vars = self.read("variables.jsonl")
        self.insts = self.read("instances.jsonl")
        self.params = self.read("parameters.jsonl")
        self.steps = self.read("steps.jsonl")
        self.init = self.read("init.jsonl")
        self.end = self.read("end.jsonl")
        self.protos = self.read("prototypes.jsonl")
        self.members = self.read("members.jsonl")
        self.given = self.read("given.jsonl")
        self.globals = self.read("globals.jsonl")
        self.templates = self.read("value_templates.jsonl")
        self.byname = {}
        for v in self.vars:
            self.byname[f"{v['type']}_{v['inst']}.{v['name']}"] = v
        self.bynum = {v["num"]: v for v in self.vars}

    # ------------------------------------------------------------------
    def check_facts(self):
        """The per-type facts add up to the given totals."""
        self.expect("instances of all types", sum(INSTANCES_PER_TYPE.values()), N_INSTANCES)
        # Record tuples: real, integer, text, state, fixed, discrete, tunable.
        kinds = (1, 0, 2, 4, 3, 5)
        for pos, kind in enumerate(kinds):
            total = sum(r[pos] * INSTANCES_PER_TYPE.get(t, 0) for t, r in RECORDS_PER_TYPE.items())
            self.expect(f"parameter records of kind {kind} over the types", total, PARAM_KIND_COUNTS[kind])
        tunable = sum(r[6] * INSTANCES_PER_TYPE.get(t, 0) for t, r in RECORDS_PER_TYPE.items())
        self.expect("tunable parameters over the types", tunable, N_TUNABLE_REAL + N_TUNABLE_INT)
        for pos, k in enumerate(SLICE_KINDS):
            total = sum(ln[pos] * INSTANCES_PER_TYPE.get(t, 0) for t, ln in SLICES_PER_TYPE.items())
            self.expect(f"length of {k} over the types", total, STORE_LENGTHS[k])

    # ------------------------------------------------------------------
    def check_variables(self):
        nums = [v["num"] for v in self.vars]
        self.expect("variables", len(self.vars), N_VARS)
        dup = [n for n, c in Counter(nums).items() if c > 1]
        if dup:
            self.fail(f"variable numbers used twice: {sorted(dup)[:10]}")
        if sorted(nums) != list(range(N_VARS)):
            self.fail("variable numbers do not cover 0..1459")
        names = Counter(f"{v['type']}_{v['inst']}.{v['name']}" for v in self.vars)
        for n, c in names.items():
            if c > 1:
                self.fail(f"variable {n} appears {c} times")
        # One record per scalar, one per array.
        records = sum(1 for v in self.vars if v.get("element", 1) == 1)
        self.expect("variable records", records, N_VAR_RECORDS)
        arrays = defaultdict(list)
        for v in self.vars:
            if "array" in v:
                arrays[v["array"]].append(v["num"])
        for a, want in (("adams", 12), ("bdf", 5)):
            ns = sorted(arrays.get(a, []))
            if len(ns) != want or ns != list(range(ns[0], ns[0] + want)):
                self.fail(f"variable array {a}: {len(ns)} elements, expected {want} consecutive")
        self.expect("hidden variables", sum(v["hidden"] for v in self.vars), N_HIDDEN)
        roles = Counter(v["role"] for v in self.vars)
        self.expect("continuous states", roles["state"], N_STATES)
        self.expect("discrete states", roles["discrete"] + roles["linked"], N_DISC)
        self.expect("linked variables", roles["linked"], N_LINKED)
        self.expect("inputs", roles["input"], N_INPUTS)
        self.expect("outputs", roles["output"], N_OUTPUTS)
        self.expect("fixed variables", roles["fixed"], N_FIXED)
        for role, key, n in (("state", "state_index", N_STATES), ("input", "input_index", N_INPUTS),
                             ("output", "output_index", N_OUTPUTS), ("fixed", "fixed_index", N_FIXED)):
            idx = sorted(v[key] for v in self.vars if v["role"] == role and key in v)
            if idx != list(range(n)):
                self.fail(f"{key}: the {role} variables do not number 0..{n - 1}")
        for v in self.vars:
            if v["role"] == "linked" and not v["title"].endswith(" - Linked variable"):
                self.fail(f"variable {v['num']} linked but its title lacks ' - Linked variable'")
        # Titles and units that are given.
        quoted = [(266, "temperature", "degC"), (515, "[2] number of Adams steps of order", ""),
                  (558, "output from integrator", ""), (821, "output current", "A"),
                  (827, "positive energy", "J"), (828, "negative energy", "J")]
        for k in range(8):
            quoted += [(891 + 71 * k, "state of charge", "%"), (892 + 71 * k, "input voltage", "V"),
                       (946 + 71 * k, "diffusion voltage drop", "V")]
        for n, title, unit in quoted:
            v = self.bynum.get(n)
            if v and (v["title"], v["unit"]) != (title, unit):
                self.fail(f"variable {n}: title {v['title']!r} [{v['unit']}], expected {title!r} [{unit}]")
        ids = defaultdict(set)
        for v in self.vars:
            ids[v["param_id"]].add(v.get("array", v["num"]))
        for pid, owners in ids.items():
            if len(owners) > 1:
                self.fail(f"Param_Id {pid} shared by {sorted(map(str, owners))[:4]}")
        for n, pid in ((266, 87265), (274, 87261)):
            if n in self.bynum and self.bynum[n]["param_id"] != pid:
                self.fail(f"variable {n}: Param_Id {self.bynum[n]['param_id']}, expected {pid}")
        if self.bynum.get(266, {}).get("alias") != "th_c_16":
            self.fail("variable 266: alias path is not th_c_16")
        for n in (274,):
            if n in self.bynum and not self.bynum[n]["hidden"]:
                self.fail(f"variable {n} is not hidden")
        disc = sorted((v for v in self.vars if v["role"] in ("discrete", "linked")),
                      key=lambda v: v["disc_index"])
        if [v["disc_index"] for v in disc] != list(range(N_DISC)):
            self.fail("disc_index: the discrete states do not number 0..83")
        pos = {f"{v['type']}_{v['inst']}.{v['name']}": v["disc_index"] for v in disc}
        for name, want in [(f"ZOH00_{k}.output", p) for k, p in
                           enumerate((0, 60, 63, 66, 69, 72, 75, 78, 81), 1)] + [
                ("QUAN0_1.resol0GEN", 1), ("RIN00_1.outlim0GEN", 2), ("RIN00_1.smin0GEN", 7),
                ("CONS00_1.k0GEN", 11)]:
            if pos.get(name) != want:
                self.fail(f"discrete state {name} at position {pos.get(name)}, expected {want}")
        self.state_nums = {v["state_index"]: v["num"] for v in self.vars if v["role"] == "state"}
        self.disc_nums = {v["num"] for v in disc}
        self.linked_nums = {v["num"] for v in self.vars if v["role"] == "linked"}
        self.frozen = {v["num"] for v in self.vars if v["role"] in ("state", "input", "fixed", "linked")}

    def check_given(self):
        for g in self.given:
            v = self.bynum.get(g["num"])
            got = f"{v['type']}_{v['inst']}.{v['name']}" if v else None
            if got != g["var"]:
                self.fail(f"given variable number {g['num']} holds {got}, expected {g['var']}")
            elif v["number_source"] != "given":
                self.fail(f"variable {g['num']} {g['var']} is given but marked {v['number_source']}")
        gset = {g["num"] for g in self.given}
        for v in self.vars:
            if v["number_source"] == "given" and v["num"] not in gset:
                self.fail(f"variable {v['num']} marked given but not in the table of given numbers")

    # ------------------------------------------------------------------
    def check_instances(self):
        self.expect("instances", len(self.insts), N_INSTANCES)
        per = Counter(r["type"] for r in self.insts)
        for t, n in INSTANCES_PER_TYPE.items():
            self.expect(f"instances of {t}", per.get(t, 0), n)
        for t in per:
            if t not in INSTANCES_PER_TYPE:
                self.fail(f"instance type {t} is not a type of the model")
        named = sorted((r for r in self.insts if "name_index" in r), key=lambda r: r["name_index"])
        self.expect("instances with parameter records", len(named), N_NAMED_INSTANCES)
        if [r["name_index"] for r in named] != list(range(len(named))):
            self.fail("name_index does not number the named instances 0..200")
        self.inst_by_key = {(r["type"], r["inst"]): r for r in self.insts}
        # Slices follow one another without gaps, in instance order.
        pos = dict.fromkeys(SLICE_KINDS, 0)
        for r in self.insts:
            want = SLICES_PER_TYPE.get(r["type"], (0,) * 6)
            for k, ln in zip(SLICE_KINDS, want):
                sl = r["slices"].get(k)
                if ln == 0:
                    if sl:
                        self.fail(f"instance {r['type']} {r['inst']} has a {k} slice, its type has none")
                    continue
                if not sl or sl[1] != ln:
                    self.fail(f"instance {r['type']} {r['inst']}: {k} slice {sl}, expected length {ln}")
                    continue
                if sl[0] != pos[k]:
                    self.fail(f"instance {r['type']} {r['inst']}: {k} slice starts at {sl[0]}, expected {pos[k]}")
                pos[k] = sl[0] + sl[1]
        for k, n in STORE_LENGTHS.items():
            self.expect(f"length of {k}", pos[k], n)
        # Slice starts that are given.
        for t, i, starts in (("THSD00", 1, {"rp": 0, "ip": 32, "tp": 0, "rs": 0, "is": 0}),
                             ("ESSBATCA01", 1, {"rp": 688, "ip": 313, "tp": 46, "is": 154}),
                             ("THC000", 13, {"ps": 46}), ("RIN00", 1, {"rp": 387, "ip": 188}),
                             ("SIGFXA01", 1, {"ip": 174, "tp": 36}), ("EBPS03", 1, {"rp": 663}),
                             ("EBPOT1", 1, {"rp": 666, "ip": 271}),
                             ("EBCT10", 1, {"rp": 303, "ip": 165, "rs": 50}), ("THTS0", 1, {"rp": 312}),
                             ("QUAN0", 1, {"rp": 302}), ("CONS00", 9, {"rp": 662})):
            r = self.inst_by_key.get((t, i))
            for k, start in starts.items():
                got = r["slices"].get(k, [None])[0] if r else None
                if got != start:
                    self.fail(f"instance {t} {i}: {k} slice starts at {got}, given: {start}")
        # The rest of the order: RSTAT sits after THGCV2 4.
        order = [(r["type"], r["inst"]) for r in self.insts]
        if order.index(("RSTAT", 1)) != order.index(("THGCV2", 4)) + 1:
            self.fail("instance RSTAT 1 does not follow THGCV2 4 in the instance order")
        # Initialisation order.
        self.expect("initialiser calls", len(self.init), N_INSTANCES)
        seen = Counter((r["type"], r["inst"]) for r in self.init)
        for key in self.inst_by_key:
            if seen.get(key) != 1:
                self.fail(f"instance {key[0]} {key[1]} is initialised {seen.get(key, 0)} times")
        order = [(r["type"], r["inst"]) for r in sorted(self.init, key=lambda r: r["position"])]
        if order[:1] != [("THSD00", 1)] or order[14:15] != [("SIGTRANS0", 2)] or order[-1:] != [("THC000", 11)]:
            self.fail(f"initialisation order: first {order[:1]}, 15th {order[14:15]}, last {order[-1:]}; "
                      "expected THSD00 1, SIGTRANS0 2, THC000 11")
        for r in self.init:
            if r["func"] != r["type"].lower() + "in_":
                self.fail(f"initialiser call {r['position']}: {r['func']} for type {r['type']}")

    # ------------------------------------------------------------------
    def check_params(self):
        P = self.params
        self.expect("parameter records", len(P), N_PARAM_RECORDS)
        kinds = Counter(p["kind"] for p in P)
        for k, n in PARAM_KIND_COUNTS.items():
            self.expect(f"parameter records of kind {k}", kinds.get(k, 0), n)
        self.expect("tunable real parameters", sum(1 for p in P if p["tunable"] and p["kind"] == 1), N_TUNABLE_REAL)
        self.expect("tunable integer parameters", sum(1 for p in P if p["tunable"] and p["kind"] == 0), N_TUNABLE_INT)
        for p in P:
            if p["tunable"] and p["kind"] not in (0, 1):
                self.fail(f"parameter record {p['record']} of kind {p['kind']} is tunable")
        if [p["record"] for p in P] != list(range(len(P))):
            self.fail("parameter records are not numbered 0..2273 in order")
        named = {r["name_index"]: r for r in self.insts if "name_index" in r}
        # Grouped by instance, increasing, contiguous; order within an instance.
        rank = {1: 0, 0: 1, 2: 2, 4: 3, 3: 3, 5: 4}
        last_ni, last_rank = -1, -1
        per_inst = defaultdict(Counter)
        nexti = dict.fromkeys([0, 1, 2, 3, 4], 0)
        for p in P:
            ni = p["name_index"]
            if ni < last_ni:
                self.fail(f"parameter record {p['record']}: instance index {ni} after {last_ni}")
            if ni != last_ni:
                last_rank = -1
            if rank[p["kind"]] < last_rank:
                self.fail(f"parameter record {p['record']}: kind {p['kind']} out of order within its instance")
            last_ni, last_rank = ni, rank[p["kind"]]
            inst = named.get(ni)
            if not inst:
                self.fail(f"parameter record {p['record']}: no instance with index {ni}")
                continue
            per_inst[ni][p["kind"]] += 1
            per_inst[ni]["tun"] += p["tunable"]
            k = p["kind"]
            if k in (0, 1, 2, 3) or (k == 4):
                if k != 4 and p["index"] != nexti[k]:
                    self.fail(f"parameter record {p['record']}: index {p['index']}, expected {nexti[k]}")
                nexti[k] += 1
            if k in (3, 4, 5):
                v = self.bynum.get(p["var"])
                key = {3: "fixed_index", 4: "state_index", 5: "disc_index"}[k]
                if not v or v.get(key) != p["index"]:
                    self.fail(f"parameter record {p['record']}: variable {p['var']} is not at {key} {p['index']}")
                elif (v["type"], v["inst"]) != (inst["type"], inst["inst"]):
                    self.fail(f"parameter record {p['record']}: variable {p['var']} belongs to another instance")
            elif p["var"] != -1:
                self.fail(f"parameter record {p['record']}: parameter with variable {p['var']}")
            # The index lies inside the instance's slice.
            arr = {0: "ip", 1: "rp", 2: "tp"}.get(k)
            if arr:
                sl = inst["slices"].get(arr)
                if not sl or not (sl[0] <= p["index"] < sl[0] + sl[1]):
                    self.fail(f"parameter record {p['record']}: index {p['index']} outside the {arr} slice of {inst['type']} {inst['inst']}")
        # State initial values run in state order too.
        st = [p["index"] for p in P if p["kind"] == 4]
        if st != list(range(N_STATES)):
            self.fail("state initial values are not in state order")
        for ni, c in per_inst.items():
            t = named[ni]["type"]
            want = RECORDS_PER_TYPE.get(t)
            got = (c[1], c[0], c[2], c[4], c[3], c[5], c["tun"])
            if want != got:
                self.fail(f"instance {t} {named[ni]['inst']}: records {got}, expected {want}")
        # Tunable pairs {parameter index, linked variable}.
        real_pairs = []
        linked_seen = Counter()
        for p in P:
            if not p["tunable"]:
                continue
            v = self.bynum.get(p.get("linked_var"))
            if not v or v["role"] != "linked" or (v["type"], v["inst"]) != (p["type"], p["inst"]):
                self.fail(f"parameter record {p['record']}: tunable without a linked variable of its instance")
                continue
            linked_seen[v["num"]] += 1
            if p["kind"] == 1:
                real_pairs.append((p["index"], v["num"]))
        if real_pairs and (real_pairs[0], real_pairs[-1]) != ((302, 537), (662, 813)):
            self.fail(f"tunable real pairs run from {real_pairs[0]} to {real_pairs[-1]}, expected (302, 537) to (662, 813)")
        for v in self.vars:
            if v["role"] == "linked" and linked_seen[v["num"]] != 1:
                self.fail(f"linked variable {v['num']} belongs to {linked_seen[v['num']]} tunable parameters")
        # The linked variable's discrete-state initial value sits in the same instance.
        self.expect("size-parameter records", sum(1 for r in self.insts if "size_params" in r), 38)
        # Literal records.
        for rec, kind, value in ((0, 3, "2.00000000000000e+01"),
                                 (89, 1, "(h_cell*w_cell*t_cell)/1.00000000000000e+09"),
                                 (94, 4, "Tinit"), (546, 0, "seed__EBCT51_1+1000"),
                                 (597, 2, "Morvellan.data_WXRLAD17/module_power_WXRLAD17_23degC.data"),
                                 (1331, 4, "SOCinit+DSOC1"), (1332, 4, "1.00000000000000e+04"),
                                 (2273, 0, "1")):
            if rec >= len(P):
                self.fail(f"parameter record {rec}: missing")
                continue
            p = P[rec]
            if p["kind"] != kind or p["value"] != value:
                self.fail(f"parameter record {rec}: kind {p['kind']} value {p['value']!r}, expected kind {kind} value {value!r}")
        forms = Counter((p["kind"], value_form(p["kind"], p["value"])) for p in P)
        for key, n in VALUE_FORMS.items():
            self.expect(f"values of kind {key[0]} in the form {key[1]}", forms.get(key, 0), n)
        for key in forms:
            if key not in VALUE_FORMS:
                self.fail(f"values of kind {key[0]} in the form {key[1]}: {forms[key]}, expected none")
        for p in P:
            if p["kind"] == 5 and p["value"] != "0.00000000000000e+00":
                self.fail(f"parameter record {p['record']}: discrete-state initial value {p['value']!r}")
            src = p.get("value_source", "")
            if not (src == "given" or src.startswith("chosen")):
                self.fail(f"parameter record {p['record']}: value source {src!r} is neither given nor chosen")

    # ------------------------------------------------------------------
    def check_values(self):
        self.expect("global parameters", len(self.globals), 92)
        names = {}
        for g in self.globals:
            try:
                names[g["name"]] = evaluate(g["value"], {})
            except (ValueError, SyntaxError, ZeroDivisionError) as e:
                self.fail(f"global parameter {g['name']}: {e}")
        vals = {}
        for p in self.params:
            if p["kind"] == 2:
                vals[p["record"]] = p["value"]
                continue
            try:
                v = evaluate(p["value"], names)
            except (ValueError, SyntaxError, ZeroDivisionError) as e:
                self.fail(f"parameter record {p['record']} ({p['type']} {p['inst']}): {p['value']!r}: {e}")
                continue
            vals[p["record"]] = float(int(v)) if p["kind"] == 0 else v
        self.values = vals
        # Text expressions may name global parameters (the resistance coefficients);
        # every such name must exist.
        for p in self.params:
            if p["kind"] == 2 and value_form(2, p["value"]) == "expression":
                for ident in re.findall(r"[A-Za-z_][A-Za-z0-9_]*", p["value"]):
                    if re.match(r"^(Rcoef|Ccoef|DSOC)\d+$|.*__", ident) and ident not in names:
                        self.fail(f"parameter record {p['record']}: text names unknown global parameter {ident}")
        # Values by instance and position.
        slot = {}
        init = {}
        for p in self.params:
            if p["record"] not in vals:
                continue
            if "position" in p:
                arr = {0: "ip", 1: "rp", 2: "tp"}[p["kind"]]
                slot[(p["type"], p["inst"], arr, p["position"])] = vals[p["record"]]
            else:
                init[p["var_name"]] = vals[p["record"]]
        self.slot = slot

        def same(a, b):
            if isinstance(b, str) or isinstance(a, str):
                return a == b
            return abs(a - b) <= 1e-9 * max(1.0, abs(b))

        for t, insts, arr, pos, want in STATED:
            for i in insts or range(1, INSTANCES_PER_TYPE[t] + 1):
                got = slot.get((t, i, arr, pos))
                if got is None or not same(got, want):
                    self.fail(f"{t} {i} {arr}[{pos}] is {got!r}, given: {want!r}")
        for t, name, insts, want in STATED_INITIAL:
            for i in insts or range(1, INSTANCES_PER_TYPE[t] + 1):
                got = init.get(f"{t}_{i}.{name}")
                if got is None or not same(got, want):
                    self.fail(f"initial value of {t}_{i}.{name} is {got!r}, given: {want!r}")
        # Templates expand to the records.
        tmpl = {(r["type"], r["array"], r["position"]): r for r in self.templates}
        for p in self.params:
            if "position" not in p:
                continue
            arr = {0: "ip", 1: "rp", 2: "tp"}[p["kind"]]
            r = tmpl.get((p["type"], arr, p["position"]))
            if not r:
                self.fail(f"parameter record {p['record']}: no template for {p['type']} {arr}[{p['position']}]")
                continue
            r = r.get("instances", {}).get(str(p["inst"]), r)
            if r["template"].replace("{k}", str(p["inst"])) != p["value"] or r["source"] != p["value_source"]:
                self.fail(f"parameter record {p['record']}: value {p['value']!r} does not follow its template "
                          f"{r['template']!r}")
        self.check_initialiser_ranges()

    def check_template_names(self):
        """Every value template names its parameter: an identifier of the flat naming,
        unique within its type and apart from the type's variables (both are
        exported as TYPE_n.<name>), with a unit of the units file or none."""
        units = known_units(UNITS_FILE)
        var_names = defaultdict(set)
        for v in self.vars:
            var_names[v["type"]].add(v["name"])
        seen = defaultdict(dict)
        for r in self.templates:
            t, name = r["type"], r.get("name", "")
            where = f"value template {t} {r['array']}[{r['position']}]"
            if not IDENTIFIER.fullmatch(name):
                self.fail(f"{where}: name {name!r} is not an identifier")
                continue
            if not r.get("description"):
                self.fail(f"{where}: no description")
            if name in seen[t]:
                self.fail(f"{where}: name {name!r} also names {seen[t][name]}")
            seen[t][name] = f"{r['array']}[{r['position']}]"
            if name in var_names[t]:
                self.fail(f"{where}: name {name!r} is also a variable of {t}")
            unit = r.get("unit", "")
            if unit and unit not in units:
                self.fail(f"{where}: unit {unit!r} is not in the units file")

    def check_initialiser_ranges(self):
        """The parameter checks of the initialisers, applied to the evaluated values."""
        S = self.slot

        def need(t, i, ok, what):
            if not ok:
                self.fail(f"{t} {i}: initialiser check fails: {what}")

        for r in self.insts:
            t, i = r["type"], r["inst"]
            # A value that is missing or did not evaluate reads as NaN, which fails every check.
            rp = lambda p: S.get((t, i, "rp", p), math.nan)
            ip = lambda p: S.get((t, i, "ip", p), math.nan)
            if t == "THSD00":
                need(t, i, 1 <= ip(1) <= 99 and 1 <= ip(2) <= 17 and 1 <= ip(3) <= 3 and 1 <= ip(4) <= 2
                     and 1 <= ip(5) <= 3 and 1 <= ip(6) <= 3 and 1 <= ip(7) <= 2, "integer settings in range")
                if ip(2) == 1 and ip(3) == 1:
                    need(t, i, rp(3) > 0 and rp(4) > 0 and rp(5) > 0, "density, specific heat, conductivity > 0")
            elif t == "THC000":
                need(t, i, 1 <= ip(1) <= 99 and ip(2) in (1, 2) and ip(3) in (1, 2), "integer settings in range")
                need(t, i, (rp(1) if ip(3) == 1 else rp(2)) > 0, "mass or volume > 0")
                sol = [s for s in self.insts if s["type"] == "THSD00"
                       and S.get(("THSD00", s["inst"], "ip", 1)) == ip(1)]
                need(t, i, len(sol) == 1, f"solid type index {ip(1):g} defined once")
            elif t == "THCD00":
                need(t, i, 1 <= ip(1) <= 6 and all(1 <= ip(k) <= 99 for k in (2, 3, 4)), "settings in range")
                if ip(1) == 1:
                    need(t, i, rp(1) > 0 and rp(4) >= 0, "contact surface > 0, conductance >= 0")
            elif t in ("THGCV2", "THGCV0"):
                o = 1 if t == "THGCV0" else 0
                need(t, i, ip(1) in (1, 2, 3, 4) and ip(2) in (1, 2), "settings in range")
                if ip(1) == 3:
                    # The imposed coefficient is parameter 14 of THGCV2 and 16 of THGCV0.
                    need(t, i, 1e-4 <= rp(1) <= 1e12 and 0 <= rp(16 if o else 14) <= 1e9,
                         "area and coefficient in range")
                if o:
                    need(t, i, -273.14 <= rp(7) <= 1e5, "fluid temperature in range")
            elif t == "SIGRAND0":
                need(t, i, rp(5) > 0 and ip(1) in (1, 2) and 0 <= ip(2) <= 10000, "sample time, law, seed")
                if ip(1) == 2:
                    need(t, i, rp(4) >= 0, "variance >= 0")
                else:
                    need(t, i, rp(1) <= rp(2), "minimum <= maximum")
            elif t == "UD00":
                n = int(ip(1)) if ip(1) == ip(1) else 0
                need(t, i, 1 <= n <= 8 and ip(2) in (1, 2), "number of stages and cyclic in range")
                need(t, i, all(rp(3 * k + 1) > 0 for k in range(1, n + 1)), "stage durations > 0")
            elif t == "RIN00":
                need(t, i, rp(3) < rp(2) and ip(1) in (1, 2) and 1 <= ip(2) <= 4 and ip(3) in (1, 2),
                     "limits ordered, settings in range")
            elif t == "SW00":
                need(t, i, rp(2) <= rp(3), "output below threshold <= output above")
            elif t == "QUAN0":
                need(t, i, rp(1) > 0, "resolution > 0")
            elif t == "ZOH00":
                need(t, i, rp(1) >= 0 and rp(2) >= 0, "period and offset >= 0")
            elif t in ("SIGTRANS0", "SIGRECEI0"):
                need(t, i, 1 <= ip(1) <= 27 and 1 <= ip(2) <= 11, "display label and digit in range")
            elif t == "GENSUM1":
                need(t, i, ip(1) == 1 and S.get((t, i, "tp", 1)) == "+" * r["size_params"][0], "signs")
            elif t == "FXY0":
                need(t, i, 1 <= ip(1) <= 3 and ip(2) in (1, 2), "settings in range")
            elif t == "SIGFXA01":
                need(t, i, 1 <= ip(1) <= 3 and 1 <= ip(2) <= 3 and ip(3) in (1, 2) and 1 <= ip(4) <= 3
                     and ip(5) in (1, 2) and 1 <= ip(6) <= 1000 and 1 <= ip(7) <= 3 and 1 <= ip(8) <= 4
                     and ip(9) in (1, 2) and 1 <= ip(10) <= 4, "settings in range")
            elif t == "EBPS03":
                need(t, i, rp(2) < rp(1) and rp(3) > 0, "current limits ordered, time constant > 0")
            elif t in ("EBVT01", "EBCT10"):
                need(t, i, ip(1) in (1, 2), "sign convention in range")
            elif t == "ESCSDCDCI06":
                need(t, i, 0 < rp(1) <= 1 and rp(2) > 0 and ip(1) in (1, 2), "efficiency, minimum voltage")
            elif t == "ESSBATCA01":
                ranges = [2, 2, 3, 2, 2, 3, 4, 100000, 2, 2, 4, 3, 2, 2, 2, 2, 2, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2]
                need(t, i, all(1 <= ip(k + 1) <= hi for k, hi in enumerate(ranges)), "integer settings in range")
                need(t, i, rp(2) > 0 and rp(64) > 0, "capacity and minimum resistance > 0")
                if ip(20) == 1:
                    need(t, i, rp(56) > 0, "voltage filter time constant > 0")
                if ip(6) == 3 or ip(7) != 1:
                    need(t, i, rp(65) > 0, "minimum capacitance > 0")
                # The store slice holds the 2N + 47 slots the cell uses, the
                # text slice its 38 + 2H texts (H = N - 1 under diffusion 2).
                n = int(ip(8)) if ip(8) == ip(8) else 0
                h = n - 1 if ip(7) == 2 else -1
                need(t, i, r["slices"]["is"][1] >= 2 * n + 47, f"integer store slice of at least {2 * n + 47} ints")
                need(t, i, r["slices"]["tp"][1] >= 38 + 2 * h, f"text slice of at least {38 + 2 * h} texts")
                # The configuration matches the cell's three states.
                need(t, i, ip(4) == 1 and ip(10) == 1 and ip(11) in (1, 2) and ip(6) != 3 and ip(8) == 1,
                     "no hysteresis, runaway, dynamic ageing or branch state: the cell has three states")
        for v in self.vars:
            if v["role"] == "fixed" and v["type"] in ("THTS1",):
                got = self.values.get(next((p["record"] for p in self.params if p.get("var") == v["num"]), -1))
                if got is None or got <= -273.15:
                    self.fail(f"THTS1 {v['inst']}: initialiser check fails: temperature above absolute zero")

    # ------------------------------------------------------------------
    def derive_sets(self):
        """Read and write sets of every step by the rule of the column evaluators."""
        written = set()
        out = []
        for s in self.steps:
            reads, writes = set(), set()
            if s["kind"] == "eq":
                reads = {f"V{n}" for n in s["operand_nums"]}
                writes = {f"V{s['lhs_num']}"}
            elif s["kind"] == "scratch":
                reads = {f"V{s['source_num']}"}
                writes = {f"S{s['element']}"}
            else:
                value = s["func"].startswith(VALUE_FUNCS)
                for a in s["args"]:
                    if a["k"] in ("var", "state"):
                        nums = range(a["v"], a["v"] + a.get("dim", 1))
                        for n in nums:
                            v = self.bynum[n]
                            own = (v["type"], v["inst"]) == (s["type"], s["inst"])
                            if (not value and own and a["k"] == "var" and v["role"] not in ("state", "linked")
                                    and f"V{n}" not in written):
                                writes.add(f"V{n}")
                            else:
                                reads.add(f"V{n}")
                    elif a["k"] == "deriv" and not value:
                        writes.add(f"D{a['ydot']}")
                    elif a["k"] == "scratch":
                        reads |= {"S0", "S1"}
                if value:
                    writes = {f"V{s['result_num']}"}
            written |= writes
            out.append((reads, writes))
        return out

    def check_steps(self):
        calls = [s for s in self.steps if s["kind"] == "call"]
        self.expect("run calls", len(calls), N_RUN_CALLS)
        self.expect("in-line equations", sum(1 for s in self.steps if s["kind"] == "eq"), N_EQUATIONS)
        self.expect("scratch copies", sum(1 for s in self.steps if s["kind"] == "scratch"), N_SCRATCH)
        self.expect("result stores", sum(1 for s in calls if "result_num" in s), N_RESULT_STORES)
        per = Counter(s["func"] for s in calls)
        for f, n in CALLS_PER_FUNC.items():
            self.expect(f"run calls of {f}", per.get(f, 0), n)
        for f in per:
            if f not in CALLS_PER_FUNC:
                self.fail(f"run function {f} is not called by the model")
        per = Counter(s["type"] for s in self.steps if s["kind"] == "eq")
        for t, n in EQUATIONS_PER_TYPE.items():
            self.expect(f"in-line equations of {t}", per.get(t, 0), n)
        if [s["step"] for s in self.steps] != list(range(len(self.steps))):
            self.fail("steps are not numbered in order")
        # Names and numbers agree.
        for s in self.steps:
            pairs = []
            if s["kind"] == "eq":
                pairs = [(s["lhs"], s["lhs_num"])] + list(zip(s["operands"], s["operand_nums"]))
                if len(s["operands"]) != {"copy": 1, "neg": 1, "sum": 2, "mul": 2, "sum3": 3,
                                          "sensor": 1, "transducer": 1}.get(s["op"], -1):
                    self.fail(f"step {s['step']}: {s['op']} with {len(s['operands'])} operands")
                if s["lhs"].split(".")[0] != f"{s['type']}_{s['inst']}":
                    self.fail(f"step {s['step']}: equation of {s['type']} {s['inst']} writes {s['lhs']}")
            elif s["kind"] == "scratch":
                pairs = [(s["source"], s["source_num"])]
            else:
                pairs = [(a["ref"], a["v"]) for a in s["args"] if "v" in a]
                if "result" in s:
                    pairs.append((s["result"], s["result_num"]))
            for name, n in pairs:
                v = self.byname.get(name)
                if not v or v["num"] != n:
                    self.fail(f"step {s['step']}: {name} is given as variable {n}, the table has {v['num'] if v else None}")
        # Equations that are given.
        by_lhs = {s["lhs_num"]: s for s in self.steps if s["kind"] == "eq"}
        for lhs, (op, nums) in parse_stated_equations().items():
            s = by_lhs.get(lhs)
            if not s:
                self.fail(f"no in-line equation writes variable {lhs}")
            elif (s["op"], s["operand_nums"]) != (op, nums):
                self.fail(f"step {s['step']} (equation {s['lhs']}): {s['op']} of {s['operand_nums']}, "
                          f"given: {op} of {nums}")
        calls = {(s["func"], s["inst"]): s for s in self.steps if s["kind"] == "call"}
        for func, inst, nums, slices in STATED_CALLS:
            s = calls.get((func, inst))
            if not s:
                self.fail(f"no run call {func} {inst}")
                continue
            got = [a["v"] for a in s["args"] if a["k"] in ("var", "state")]
            if got != nums:
                k = next((k for k, (a, b) in enumerate(zip(got, nums)) if a != b), min(len(got), len(nums)))
                self.fail(f"step {s['step']} ({self.label(s)}): variable argument {k + 1} is "
                          f"{got[k] if k < len(got) else None}, given: {nums[k] if k < len(nums) else None}")
            for kind, start in slices.items():
                a = next((a for a in s["args"] if a["k"] == kind), None)
                if not a or a["start"] != start:
                    self.fail(f"step {s['step']} ({self.label(s)}): {kind} slice start {a and a['start']}, expected {start}")
        for lhs, op, nums, params in ((548, "sensor", [546], ["RP[312]", "RP[313]"]),
                                      (538, "transducer", [19], ["RP[303]", "RP[304]", "RS[50]"])):
            s = by_lhs.get(lhs)
            if not s or (s["op"], s["operand_nums"], s.get("params")) != (op, nums, params):
                self.fail(f"equation of variable {lhs}: expected {op} of {nums} with {params}")
        # Read and write sets, one writer, written before read.
        sets = self.derive_sets()
        self.sets = sets
        writer = {}
        for s, (r, w) in zip(self.steps, sets):
            if "reads" in s and set(s["reads"]) != r:
                self.fail(f"step {s['step']} ({self.label(s)}): stored read set differs from the rule: "
                          f"{sorted(set(s['reads']) ^ r)[:8]}")
            if "writes" in s and set(s["writes"]) != w:
                self.fail(f"step {s['step']} ({self.label(s)}): stored write set differs from the rule: "
                          f"{sorted(set(s['writes']) ^ w)[:8]}")
            for e in w:
                if e in writer:
                    self.fail(f"{self.elem(e)} written by step {writer[e]} and again by step {s['step']} ({self.label(s)})")
                writer[e] = s["step"]
                if e[0] == "V" and int(e[1:]) in self.frozen:
                    v = self.bynum[int(e[1:])]
                    self.fail(f"step {s['step']} ({self.label(s)}) writes {self.elem(e)}, a {v['role']} variable")
        for s, (r, w) in zip(self.steps, sets):
            for e in r:
                if e[0] == "V" and int(e[1:]) in self.frozen:
                    continue
                ws = writer.get(e)
                if ws is None:
                    if e[0] == "V" and self.bynum[int(e[1:])]["role"] != "discrete":
                        self.fail(f"step {s['step']} ({self.label(s)}) reads {self.elem(e)}, which no step writes")
                elif ws >= s["step"]:
                    self.fail(f"step {s['step']} ({self.label(s)}) reads {self.elem(e)} before step {ws} writes it")
        unwritten = {v["num"] for v in self.vars} - {int(e[1:]) for e in writer if e[0] == "V"}
        extra = sorted(n for n in unwritten if n not in self.frozen)
        if extra:
            self.fail(f"variables neither written by a step nor state, input, fixed or linked: {extra[:10]}")
        ydots = {int(e[1:]) for e in writer if e[0] == "D"}
        if ydots != set(range(N_STATES)):
            self.fail(f"derivative entries written: {sorted(ydots)}, expected 0..40")
        disc_written = sorted(int(e[1:]) for e in writer if e[0] == "V" and int(e[1:]) in self.disc_nums)
        zoh = sorted(v["num"] for v in self.vars if v["role"] == "discrete")
        if disc_written != zoh:
            self.fail(f"discrete states written by steps: {disc_written}, expected the sampled outputs {zoh}")

    def label(self, s):
        if s["kind"] == "eq":
            return f"equation {s['lhs']}"
        if s["kind"] == "scratch":
            return f"scratch {s['element']}"
        return f"{s['func']} {s['type']} {s['inst']}"

    def elem(self, e):
        if e[0] == "V":
            v = self.bynum[int(e[1:])]
            return f"variable {e[1:]} {v['type']}_{v['inst']}.{v['name']}"
        if e[0] == "D":
            return f"ydot[{e[1:]}]"
        return f"scratch[{e[1:]}]"

    # ------------------------------------------------------------------
    def check_prototypes(self):
        reg = {}
        for p in self.protos:
            if p["func"] in reg:
                self.fail(f"prototype of {p['func']} registered twice")
            reg[p["func"]] = p
        for s in self.steps:
            if s["kind"] != "call":
                continue
            p = reg.get(s["func"])
            if not p:
                self.fail(f"step {s['step']}: run function {s['func']} has no prototype")
                continue
            got = ["inst"] + [a["k"] for a in s["args"]]
            want = p["args"]
            if len(got) != len(want):
                self.fail(f"step {s['step']} ({self.label(s)}): {len(got)} arguments, prototype has {len(want)}")
                continue
            for k, (g, w) in enumerate(zip(got, want), 1):
                if g != w:
                    self.fail(f"step {s['step']} ({self.label(s)}): argument {k} is {g}, prototype says {w}")
                    break
            if p.get("returns", "void") != ("double" if "result_num" in s else "void"):
                self.fail(f"step {s['step']} ({self.label(s)}): result store does not match the prototype's return")
        # End functions: 24 calls, THC000 13, THCD00 1-11, THC000 12, THC000 1-11, each
        # with its initialiser's arguments.
        want = [("THC000", 13)] + [("THCD00", k) for k in range(1, 12)] + [("THC000", 12)] + [
            ("THC000", k) for k in range(1, 12)]
        got = [(r["type"], r["inst"]) for r in self.end]
        if got != want:
            self.fail(f"end-function calls: {len(got)} in the order {got[:4]}..., expected 24 from THC000 13")
        init_args = {(r["type"], r["inst"]): r["args"] for r in self.init}
        for r in self.end:
            if r["args"] != init_args.get((r["type"], r["inst"])):
                self.fail(f"end-function call {r['position']} ({r['func']} {r['inst']}): arguments differ from its initialiser's")
        for r in self.init + self.end:
            p = reg.get(r["func"])
            what = f"initialiser call {r['position']} ({r['func']} {r['inst']})"
            if not p:
                self.fail(f"{what}: initialiser has no prototype")
                continue
            got = ["inst"] + [a["k"] for a in r["args"]]
            if got != p["args"]:
                self.fail(f"{what}: arguments {got} do not match the prototype {p['args']}")
        # Slice starts and variables handed to calls belong to the called instance.
        for kind_, rows in (("step", [s for s in self.steps if s["kind"] == "call"]), ("init", self.init)):
            for s in rows:
                inst = self.inst_by_key.get((s["type"], s["inst"]))
                what = f"step {s['step']} ({self.label(s)})" if kind_ == "step" else \
                    f"initialiser call {s['position']} ({s['func']} {s['inst']})"
                for a in s["args"]:
                    if a["k"] in SLICE_KINDS:
                        sl = inst["slices"].get(a["k"]) if inst else None
                        if not sl or sl[0] != a["start"]:
                            self.fail(f"{what}: {a['k']} slice start {a['start']}, the instance's is {sl}")
                    elif a["k"] in ("fixed", "disc") or (a["k"] == "state" and kind_ == "init"):
                        v = self.byname.get(a["ref"])
                        role = {"fixed": ("fixed",), "disc": ("discrete", "linked"), "state": ("state",)}[a["k"]]
                        key, val = {"fixed": ("num", a.get("v")), "disc": ("disc_index", a.get("d")),
                                    "state": ("state_index", a.get("y"))}[a["k"]]
                        if not v or v["role"] not in role or v.get(key) != val or \
                                (v["type"], v["inst"]) != (s["type"], s["inst"]):
                            self.fail(f"{what}: {a['k']} argument {a['ref']} ({key} {val}) is not the instance's {role[0]}")
                    elif a["k"] in ("state", "deriv") and kind_ == "step":
                        v = self.byname.get(a["ref"])
                        if not v or v["role"] != "state" or (a["k"] == "deriv" and v["state_index"] != a["ydot"]):
                            self.fail(f"{what}: {a['k']} argument {a['ref']} is not that state")

    # ------------------------------------------------------------------
    def step_id(self, s):
        if s["kind"] == "eq":
            return "eq " + s["lhs"]
        if s["kind"] == "scratch":
            return f"scratch {s['element']}"
        return f"call {s['func']} {s['inst']}"

    def select(self, n, discrete_stop=True):
        s0 = self.state_nums[n]
        A = {f"V{s0}"}
        chosen = []
        for s, (r, w) in zip(self.steps, self.sets):
            if r & A:
                chosen.append(s)
                A |= {e for e in w if not (discrete_stop and e[0] == "V" and int(e[1:]) in self.disc_nums)}
        return chosen

    def check_members(self):
        if not hasattr(self, "sets"):
            return
        seen = set()
        for m in self.members:
            n = m["member"]
            seen.add(n)
            if self.state_nums.get(n) != m["state_num"]:
                self.fail(f"member {n}: state variable {self.state_nums.get(n)}, expected {m['state_num']}")
                continue
            chosen = self.select(n)
            calls = [s for s in chosen if s["kind"] == "call"]
            eqs = [s for s in chosen if s["kind"] == "eq"]
            got = {"run_calls": len(calls), "equations": len(eqs),
                   "result_stores": sum(1 for s in calls if "result_num" in s),
                   "derivs": sorted({a["ydot"] for s in calls for a in s["args"] if a["k"] == "deriv"
                                     and not s["func"].startswith(VALUE_FUNCS)}),
                   "flag_uses": sum(1 for s in calls if any(a["k"] == "flag" for a in s["args"])),
                   "time_uses": sum(1 for s in calls if any(a["k"] == "time" for a in s["args"]))}
            for key, val in got.items():
                if key in m and m[key] != val:
                    self.fail(f"member {n}: {key} {val}, expected {m[key]}")
            if "left_out_in_span" in m:
                span = [s for s in self.steps[chosen[0]["step"]:chosen[-1]["step"] + 1] if s["kind"] != "scratch"]
                left = len(span) - len(chosen)
                if (len(span), left) != (m["span"], m["left_out_in_span"]):
                    self.fail(f"member {n}: {len(span)} residual steps in its span and {left} left out, "
                              f"expected {m['span']} and {m['left_out_in_span']}")
            if "added_without_discrete_stop" in m:
                extra = len(self.select(n, discrete_stop=False)) - len(chosen)
                if extra != m["added_without_discrete_stop"]:
                    self.fail(f"member {n}: {extra} steps added when influence passes discrete states, "
                              f"expected {m['added_without_discrete_stop']}")
            if "eq_ops" in m:
                ops = Counter(s["op"] for s in eqs)
                if dict(ops) != m["eq_ops"]:
                    self.fail(f"member {n}: in-line equations by form {dict(ops)}, expected {m['eq_ops']}")
            if "seed_copies" in m:
                s0 = m["state_num"]
                copies = [s["lhs_num"] for s in eqs if s["op"] == "copy" and s["operand_nums"] == [s0]]
                if copies != m["seed_copies"] or chosen[:len(copies)] != eqs[:len(copies)]:
                    self.fail(f"member {n}: seed copies {copies}, expected {m['seed_copies']} as the first steps")
            if "steps" in m:
                ids = [self.step_id(s) for s in chosen]
                if ids != m["steps"]:
                    k = next((k for k, (a, b) in enumerate(zip(ids, m["steps"])) if a != b),
                             min(len(ids), len(m["steps"])))
                    self.fail(f"member {n}: step {k + 1} is {ids[k] if k < len(ids) else 'missing'}, "
                              f"expected {m['steps'][k] if k < len(m['steps']) else 'nothing'} "
                              f"({len(ids)} steps, expected {len(m['steps'])})")
        for n in range(N_STATES):
            if n not in seen:
                self.fail(f"member {n}: no expectation in members.jsonl")

    def run(self):
        for step in (self.check_facts, self.check_variables, self.check_given, self.check_instances, self.check_params,
                     self.check_values, self.check_template_names, self.check_steps, self.check_prototypes,
                     self.check_members):
            step()
        return self.failures


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-3], file=sys.stderr)
        return 2
    failures = Checker(argv[1]).run()
    for f in failures:
        print("FAIL:", f)
    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    print("model description: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
