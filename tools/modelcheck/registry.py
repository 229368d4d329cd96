"""Prototype registry: the argument layout of every run function and initialiser
that the model calls, written out from the given argument tables. Kinds:
inst (address of the instance number), size (a size parameter), var (a variable),
state and deriv (a continuous state's variable or vector entry and its derivative
entry), disc (a discrete-state entry), fixed (a fixed variable), null (a null
address), zero (the address of an integer 0), scratch (the scratch array), rp, ip,
tp, rs, is, ps (starts of parameter and store slices), flag, time."""


def _expand(layout):
    out = []
    for tok in layout.split():
        if "*" in tok:
            k, n = tok.split("*")
            out += [k] * int(n)
        else:
            out.append(tok)
    return out


RUN = {
    "thsd00_": "inst var var rp ip tp rs is",
    "rstat_": "inst var*17 rs",
    "ebzc01_": "inst",
    "sigtrans0_": "inst size size var var ip",
    "sigrecei0_": "inst size size var var ip",
    "sigrand0_": "inst var rp ip rs is flag time",
    "ud00_": "inst var rp ip rs is flag time",
    "cons00_": "inst var var rp flag",
    "sw00_": "inst var var var*3 rp is flag",
    "rin00_": "inst state deriv var var var*6 rp ip rs is flag",
    "sigfxa01_": "inst size var var rp ip tp is",
    "gensum1_": "inst size size var scratch ip tp is",
    "fxy0_": "inst var var var ip tp is",
    "zoh00_": "inst var var var rp flag time",
    "quan0_": "inst var var var rp is flag time",
    "ebvt01_": "inst var var var var rp ip",
    "ebct10_": "inst var var var rp ip rs",
    "ebas03_": "inst var var var var var",
    "ebps03_": "inst var var var var var state deriv rp is flag",
    "ebpot1_": "inst var var var var var var var state deriv state deriv null null rp ip",
    "escsdcdci06_": "inst var*13 null null rp ip tp is flag",
    "essbatca01_": ("inst var*4 state deriv state deriv var var null null var var null null var*24 null*20 var "
                    "null var*5 null*4 var*16 null*4 var var null null var state deriv var*15 null*8 "
                    "rp ip tp is flag time"),
    "thgcv2_": "inst var*9 rp ip tp rs is",
    "thgcv0_": "inst var*8 rp ip tp rs is",
    "thc000_": "inst state deriv var*4 var null null var null null var var rp ip is ps",
    "thcd00_": "inst var*6 rp ip ps",
}
VALUE = {
    "ebpot1_output_": "inst var var var var null rp ip zero",
    "escsdcdci06_macro0_": "inst var*5 rp ip tp is flag",
    "escsdcdci06_macro1_": "inst var var rp ip tp is flag",
    "escsdcdci06_macro2_": "inst var*6 rp ip tp is flag",
    "escsdcdci06_macro3_": "inst var var rp ip tp is flag",
    "escsdcdci06_macro4_": "inst var var rp ip tp is flag",
    "escsdcdci06_macro5_": "inst var var rp ip tp is flag",
}
INIT = {
    "thsd00in_": "inst rp ip tp rs is",
    "thc000in_": "inst rp ip is ps state null null",
    "thcd00in_": "inst rp ip ps",
    "thgcv2in_": "inst rp ip tp rs is",
    "thgcv0in_": "inst rp ip tp rs is",
    "thts1in_": "inst fixed",
    "thhf0in_": "inst fixed",
    "thts0in_": "inst rp fixed",
    "thn02in_": "inst",
    "rstatin_": "inst rs",
    "sigtrans0in_": "inst size size ip",
    "sigrecei0in_": "inst size size ip",
    "sigrand0in_": "inst rp ip rs is",
    "ud00in_": "inst rp ip rs is",
    "rin00in_": "inst rp ip rs is state disc*6",
    "sw00in_": "inst rp is disc*3",
    "quan0in_": "inst rp is disc",
    "cons00in_": "inst rp disc",
    "zoh00in_": "inst rp disc",
    "fxy0in_": "inst ip tp is",
    "sigfxa01in_": "inst size rp ip tp is",
    "gensum1in_": "inst size size ip tp is",
    "ebvt01in_": "inst rp ip fixed fixed fixed",
    "ebct10in_": "inst rp ip rs fixed",
    "ebps03in_": "inst rp is state",
    "ebpot1in_": "inst rp ip state state null",
    "ebzc01in_": "inst fixed",
    "ebzv01in_": "inst fixed",
    "escsdcdci06in_": "inst rp ip tp is null",
    "essbatca01in_": "inst rp ip tp is state state null*18 state null*4",
    "thc000end_": "inst rp ip is ps state null null",
    "thcd00end_": "inst rp ip ps",
    "eb3n01in_": "inst", "eb3n02in_": "inst", "eb3n03in_": "inst", "eb4n01in_": "inst",
    "ebas03in_": "inst", "jun3pin_": "inst", "mul00in_": "inst", "splt0in_": "inst",
    "sgn10in_": "inst", "ssinkin_": "inst",
}


def prototypes():
    rows = []
    for table, role, ret in ((RUN, "run", "void"), (VALUE, "run", "double"), (INIT, "init", "void")):
        for f, layout in table.items():
            kind = "end" if f.endswith("end_") else role
            rows.append({"func": f, "role": kind, "returns": ret, "args": _expand(layout)})
    return rows
