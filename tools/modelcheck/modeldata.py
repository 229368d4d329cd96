"""Facts about the battery-module model that the description builder uses.

Everything here is transcribed once, by hand, from what is given about the
model: type layouts, instance orders, the given variable numbers, and the
sorted evaluation order. The builder turns these facts into the description
files. The checker takes only the per-type counts from here (instances,
parameter records, slice lengths) and holds them against totals of its own;
every other check runs against the description alone.
"""

# Variables of each type, in the order of the variable numbers of its first
# instance. Arrays are written NAME*N.
TYPE_VARS = {
    "expseu": ["command_cell1", "command_cell2", "command_cell3", "command_cell5",
               "command_cell6", "command_cell7", "command_cell8", "Ich_max", "SoC",
               "command_cell4"],
    "ESSBATCA01": ["V2", "I1", "dh", "soc", "U", "I", "Icellref", "Q", "faradeff", "ocv",
                   "ocvc", "ocvd", "ocveq", "dUdT", "Rohm", "Rohmc", "Rohmd", "Rct", "Cct",
                   "dssr", "dtc", "rwlp", "wlp", "whp", "Rdiff", "Cdiff", "Phipos", "Phineg",
                   "Phisei", "Phie", "Phivent", "Phiec", "Itr", "P", "Pvent", "Tvent", "Vvent",
                   "M", "fracQtr", "dsohcvar", "dsohrvar", "ratioQ", "ratioRohm", "ratioRct",
                   "ratioRdiff", "Bcal", "zcal", "Eacal", "BcycA", "BcycSR", "alphacycSR",
                   "betacycSR", "zcycSR", "dQlossvar", "drgainvar", "deltaUhyst", "deltaUohm",
                   "deltaUct2", "deltaUdiff", "deltaUdifftotal", "deltaUtotal", "Phifaradeff",
                   "PhidUdT", "Phihyst", "Phiohm", "Phict", "Phidiff", "Phitr", "imin", "imax",
                   "umin", "umax", "powerRSelec", "powerCelec"],
    "ESCSDCDCI06": ["I5", "I6", "dh4", "I2", "I3", "Uin", "Iin", "Uout", "Iout", "Ku",
                    "actRSlosses", "powerRSlosses"],
    "EB3N01": ["I1", "V2", "V3"],
    "EB3N02": ["I2", "V1", "V3"],
    "EB3N03": ["V1", "V2", "I3"],
    "EB4N01": ["V4", "V3", "V2", "I1"],
    "EBZV01": ["V1"],
    "EBZC01": ["I1"],
    "EBVT01": ["I3", "I1", "vsig", "U", "I"],
    "EBCT10": ["V1", "I3", "vsig", "U", "I"],
    "EBAS03": ["I2", "I1", "U", "I"],
    "EBPS03": ["I1", "I2", "U", "P", "I"],
    "EBPOT1": ["Iup", "Vup", "output", "P", "Ppos", "Pneg", "En", "Enpos", "Enneg"],
    "THSD00": ["mtot", "se"],
    "THC000": ["t1", "t2", "t3", "t4", "se", "powerCmass", "calcmass", "x"],
    "THCD00": ["dh1", "dh2", "lambda", "lambda1", "lambda2"],
    "THGCV2": ["dh1", "dh2", "Re", "Pr", "Gr", "NuFree", "NuForced", "hconv"],
    "THGCV0": ["dh1", "Re", "Pr", "Gr", "NuFree", "NuForced", "hconv"],
    "THN02": ["t2", "t1", "dh3"],
    "THTS1": ["t1"],
    "THTS0": ["dh1", "outt"],
    "THHF0": ["dh1"],
    "RSTAT": ["cpu", "wallTime", "step", "minh", "maxh", "minhprint", "maxhprint", "njacs",
              "nfes", "ndisc", "nsteps", "fetime", "stime", "nadams", "nbdf", "adams*12",
              "bdf*5"],
    "SIGTRANS0": ["transout"],
    "SIGRECEI0": ["output"],
    "SIGRAND0": ["random"],
    "ZOH00": ["output", "tnext"],
    "QUAN0": ["output", "resol0GEN"],
    "CONS00": ["out", "k0GEN"],
    "SW00": ["out1", "thold0GEN", "vbelow0GEN", "vabove0GEN"],
    "RIN00": ["output", "outlim0GEN", "triggerevent0GEN", "resetValue0GEN", "k0GEN",
              "smax0GEN", "smin0GEN"],
    "UD00": ["output"],
    "SIGFXA01": ["u"],
    "FXY0": ["output"],
    "GENSUM1": ["output"],
    "JUN3P": ["output"],
    "MUL00": ["outp"],
    "SPLT0": ["out1", "out2"],
    "SGN10": ["outp"],
    "SSINK": [],
}

HIDDEN_VARS = {("THC000", "powerCmass"), ("ZOH00", "tnext"),
               ("ESCSDCDCI06", "actRSlosses"), ("ESCSDCDCI06", "powerRSlosses"),
               ("ESSBATCA01", "powerRSelec"), ("ESSBATCA01", "powerCelec")}

INSTANCE_COUNTS = {
    "THTS1": 8, "EBZC01": 2, "SIGTRANS0": 18, "SIGRECEI0": 18, "THSD00": 3, "THC000": 13,
    "THCD00": 11, "THHF0": 15, "THGCV2": 4, "THGCV0": 1, "SIGRAND0": 27, "QUAN0": 9,
    "EBCT10": 1, "ZOH00": 9, "FXY0": 1, "THTS0": 1, "SIGFXA01": 1, "UD00": 4, "RIN00": 1,
    "SW00": 17, "CONS00": 9, "GENSUM1": 1, "EBVT01": 8, "EBPS03": 1, "EBPOT1": 1,
    "EBZV01": 1, "ESCSDCDCI06": 8, "ESSBATCA01": 8, "RSTAT": 1, "EB3N01": 7, "EB3N02": 17,
    "EB3N03": 27, "EB4N01": 1, "EBAS03": 1, "JUN3P": 34, "MUL00": 13, "SPLT0": 11,
    "SGN10": 1, "SSINK": 2, "THN02": 3,
}

# Parameter records per instance of a type: real, integer, text, state initial
# values, fixed-variable initial values, discrete-state initial values, tunable.
PARAM_RECORDS = {
    "THTS1": (0, 0, 0, 0, 1, 0, 0), "EBZC01": (0, 0, 0, 0, 1, 0, 0),
    "SIGTRANS0": (0, 2, 0, 0, 0, 0, 0), "SIGRECEI0": (0, 2, 0, 0, 0, 0, 0),
    "THSD00": (11, 7, 5, 0, 0, 0, 0), "THC000": (3, 3, 0, 1, 0, 0, 0),
    "THCD00": (13, 4, 0, 0, 0, 0, 0), "THHF0": (0, 0, 0, 0, 1, 0, 0),
    "THGCV2": (20, 2, 4, 0, 0, 0, 0), "SIGRAND0": (5, 2, 0, 0, 0, 0, 0),
    "QUAN0": (1, 0, 0, 0, 0, 1, 1), "EBCT10": (2, 1, 0, 0, 1, 0, 0),
    "ZOH00": (2, 0, 0, 0, 0, 1, 0), "FXY0": (0, 2, 1, 0, 0, 0, 0),
    "THTS0": (2, 0, 0, 0, 1, 0, 0), "THGCV0": (21, 2, 4, 0, 0, 0, 0),
    "SIGFXA01": (2, 10, 1, 0, 0, 0, 0), "UD00": (25, 2, 0, 0, 0, 0, 0),
    "RIN00": (3, 3, 0, 1, 0, 6, 6), "SW00": (3, 0, 0, 0, 0, 3, 3),
    "CONS00": (1, 0, 0, 0, 0, 1, 1), "GENSUM1": (0, 1, 1, 0, 0, 0, 0),
    "EBVT01": (2, 1, 0, 0, 3, 0, 0), "EBPS03": (3, 0, 0, 1, 0, 0, 0),
    "EBPOT1": (6, 2, 0, 2, 0, 0, 0), "EBZV01": (0, 0, 0, 0, 1, 0, 0),
    "ESCSDCDCI06": (2, 5, 1, 0, 0, 0, 0), "ESSBATCA01": (66, 27, 38, 3, 0, 0, 0),
}

# Slice lengths: real, integer, text parameters; real, integer, pointer stores.
SLICES = {
    "THSD00": (11, 7, 5, 1, 1, 0), "THC000": (3, 3, 0, 0, 1, 2),
    "THCD00": (13, 4, 0, 0, 0, 2), "THGCV2": (20, 2, 4, 4, 5, 0),
    "THGCV0": (21, 2, 4, 5, 4, 0), "THTS0": (2, 0, 0, 0, 0, 0),
    "RSTAT": (0, 0, 0, 27, 0, 0), "SIGTRANS0": (0, 2, 0, 0, 0, 0),
    "SIGRECEI0": (0, 2, 0, 0, 0, 0), "SIGRAND0": (5, 2, 0, 2, 1, 0),
    "UD00": (25, 2, 0, 11, 3, 0), "RIN00": (3, 3, 0, 2, 2, 0), "SW00": (3, 0, 0, 0, 1, 0),
    "QUAN0": (1, 0, 0, 0, 1, 0), "CONS00": (1, 0, 0, 0, 0, 0), "ZOH00": (2, 0, 0, 0, 0, 0),
    "FXY0": (0, 2, 1, 0, 1, 0), "SIGFXA01": (2, 10, 1, 0, 2, 0),
    "GENSUM1": (0, 1, 1, 0, 2, 0), "EBCT10": (2, 1, 0, 1, 0, 0),
    "EBVT01": (2, 1, 0, 0, 0, 0), "EBPS03": (3, 0, 0, 0, 2, 0), "EBPOT1": (6, 2, 0, 0, 0, 0),
    "ESCSDCDCI06": (2, 5, 1, 0, 5, 0), "ESSBATCA01": (66, 27, 38, 0, 51, 0),
}

# Tunable parameters: (position in the real or integer slice, linked variable).
TUNABLE_REAL = {
    "QUAN0": [(1, "resol0GEN")],
    "RIN00": [(1, "k0GEN"), (2, "smax0GEN"), (3, "smin0GEN")],
    "SW00": [(1, "thold0GEN"), (2, "vbelow0GEN"), (3, "vabove0GEN")],
    "CONS00": [(1, "k0GEN")],
}
TUNABLE_INT = {"RIN00": [(1, "outlim0GEN"), (2, "triggerevent0GEN"), (3, "resetValue0GEN")]}

# Variables that initial values set, per type, in record order.
STATE_VARS = {"THC000": ["t1"], "RIN00": ["output"], "EBPS03": ["I"],
              "EBPOT1": ["Enpos", "Enneg"], "ESSBATCA01": ["soc", "U", "deltaUdiff"]}
FIXED_VARS = {"THTS1": ["t1"], "EBZC01": ["I1"], "THHF0": ["dh1"], "EBCT10": ["U"],
              "THTS0": ["dh1"], "EBVT01": ["I1", "I3", "I"], "EBZV01": ["V1"]}
DISC_VARS = {"ZOH00": ["output"], "QUAN0": ["resol0GEN"],
             "RIN00": ["outlim0GEN", "triggerevent0GEN", "resetValue0GEN", "k0GEN",
                       "smax0GEN", "smin0GEN"],
             "SW00": ["thold0GEN", "vbelow0GEN", "vabove0GEN"], "CONS00": ["k0GEN"]}


def _seq(prefix, a, b):
    return [(prefix, i) for i in range(a, b + 1)]


def instance_name_order():
    """Instances with parameter records, in the generator's instance order."""
    o = []
    o += [("THTS1", 1), ("EBZC01", 1)] + _seq("THTS1", 2, 6) + [("EBZC01", 2), ("SIGTRANS0", 1)]
    o += _seq("THTS1", 7, 8) + _seq("SIGRECEI0", 1, 8) + _seq("SIGTRANS0", 2, 8) + _seq("THSD00", 1, 2)
    for k in range(1, 12):
        o += [("THC000", k), ("THCD00", k)]
    o += [("THC000", 12)] + _seq("THHF0", 1, 13) + _seq("SIGRECEI0", 9, 17) + [("THHF0", 14), ("THSD00", 3)]
    o += _seq("THGCV2", 1, 4) + [("SIGRECEI0", 18)] + _seq("SIGRAND0", 1, 2)
    o += [("QUAN0", 1), ("EBCT10", 1), ("SIGRAND0", 3), ("ZOH00", 1), ("FXY0", 1), ("THTS0", 1),
          ("SIGTRANS0", 9), ("THGCV0", 1), ("SIGFXA01", 1)] + _seq("UD00", 1, 2)
    o += [("RIN00", 1), ("SW00", 1), ("UD00", 3), ("CONS00", 1), ("UD00", 4)] + _seq("SW00", 2, 17)
    o += [("GENSUM1", 1), ("THHF0", 15), ("THC000", 13), ("EBVT01", 1)]
    for k in range(1, 8):
        o += [("SIGRAND0", 3 * k + 1), ("SIGRAND0", 3 * k + 2), ("QUAN0", k + 1),
              ("SIGRAND0", 3 * k + 3), ("ZOH00", k + 1), ("CONS00", k + 1)]
        if k == 7:
            o += _seq("SIGTRANS0", 10, 16)
        o += [("EBVT01", k + 1)]
    o += _seq("SIGRAND0", 25, 26) + [("QUAN0", 9), ("SIGRAND0", 27), ("ZOH00", 9), ("CONS00", 9),
                                     ("SIGTRANS0", 17), ("EBPS03", 1), ("EBPOT1", 1), ("EBZV01", 1)]
    o += _seq("ESCSDCDCI06", 1, 8) + _seq("ESSBATCA01", 1, 8) + [("SIGTRANS0", 18)]
    return o


def init_order():
    """The order in which Initialize calls the 319 initialisers."""
    o = _seq("THSD00", 1, 3) + [("RSTAT", 1), ("THTS1", 1), ("EBZC01", 1)] + _seq("THTS1", 2, 6)
    o += [("EBZC01", 2)] + _seq("THTS1", 7, 8) + _seq("SIGTRANS0", 2, 8) + _seq("THHF0", 1, 14)
    o += _seq("SIGRAND0", 1, 3) + _seq("UD00", 1, 2) + [("SSINK", 1), ("UD00", 3), ("SPLT0", 2),
                                                        ("CONS00", 1), ("UD00", 4), ("THHF0", 15)]
    for k in range(1, 9):
        o += _seq("SIGRAND0", 3 * k + 1, 3 * k + 3) + [("CONS00", k + 1)]
    o += [("EBZV01", 1), ("SIGTRANS0", 18)] + _seq("SIGRECEI0", 1, 8)
    o += [("SW00", 1), ("SPLT0", 3), ("MUL00", 5)] + _seq("SPLT0", 4, 11) + _seq("SW00", 10, 17)
    o += [("JUN3P", j) for j in (13, 16, 19, 22, 25, 28, 31, 34)]
    o += [("MUL00", 2), ("RIN00", 1), ("MUL00", 4)]
    for k in range(2, 10):
        o += [("SW00", k), ("JUN3P", k + 1)]
    o += [("EB3N01", 7), ("SIGFXA01", 1), ("MUL00", 3), ("GENSUM1", 1), ("EBVT01", 8),
          ("ZOH00", 9), ("SGN10", 1), ("JUN3P", 32), ("MUL00", 13), ("EB3N01", 6), ("EBVT01", 7),
          ("ZOH00", 8), ("JUN3P", 33), ("QUAN0", 9), ("SIGTRANS0", 17), ("SIGRECEI0", 17)]
    for j in range(1, 7):
        o += [("JUN3P", 32 - 3 * j), ("MUL00", 13 - j)]
        if j != 6:
            o += [("EB3N01", 6 - j)]
        o += [("EBVT01", 7 - j), ("ZOH00", 8 - j), ("JUN3P", 33 - 3 * j), ("QUAN0", 9 - j),
              ("SIGTRANS0", 17 - j), ("SIGRECEI0", 17 - j)]
    o += [("EB3N03", 27), ("JUN3P", 11), ("MUL00", 6), ("SSINK", 2), ("EBAS03", 1), ("JUN3P", 12),
          ("QUAN0", 2), ("SIGTRANS0", 10), ("EBPS03", 1), ("EBPOT1", 1), ("SIGRECEI0", 10)]
    o += _seq("ESCSDCDCI06", 1, 7) + _seq("EB3N02", 1, 5) + _seq("EB3N02", 7, 8)
    o += [("ESCSDCDCI06", 8), ("EB3N02", 6)]
    o += [("EB3N03", j) for j in (10, 20, 19, 9, 8, 7, 6, 5, 3)]
    o += [("EBCT10", 1), ("ZOH00", 1), ("EB3N02", 9), ("JUN3P", 1), ("SPLT0", 1), ("FXY0", 1),
          ("EB3N03", 1), ("MUL00", 1), ("EB3N03", 2), ("EB3N02", 10), ("JUN3P", 2), ("QUAN0", 1),
          ("SIGTRANS0", 1), ("EB3N03", 11), ("SIGRECEI0", 9), ("EB3N03", 12), ("EB3N02", 11),
          ("EB3N03", 13), ("EB3N03", 14), ("EB3N02", 12), ("EB3N03", 15), ("EB3N03", 16),
          ("EB3N02", 13), ("EB3N03", 17), ("EB3N03", 21), ("EB3N02", 14), ("EB3N03", 26),
          ("EB3N03", 22), ("EB3N02", 15), ("EB3N03", 25), ("EB3N03", 23), ("EB3N02", 16),
          ("EB3N03", 24), ("EB3N03", 18), ("EB3N02", 17), ("EB3N03", 4), ("EB4N01", 1)]
    o += _seq("ESSBATCA01", 1, 8) + [("THGCV2", 1), ("THTS0", 1), ("SIGTRANS0", 9), ("THGCV0", 1)]
    o += _seq("THGCV2", 2, 4) + [("THN02", 2), ("SIGRECEI0", 18), ("THN02", 1), ("THC000", 13),
                                 ("THN02", 3)]
    o += _seq("THCD00", 1, 11) + [("THC000", 12)] + _seq("THC000", 1, 11)
    return o


# ---------------------------------------------------------------------------
# Wiring of the electrical network.
# Cell j: upper node, lower node (EB3N03 instances), junction (EB3N02), the
# voltmeter node (EB3N01, none for cell 1) and the converter that balances it.
CELL_UPPER = {1: 1, 2: 11, 3: 13, 4: 15, 5: 17, 6: 26, 7: 25, 8: 24}
CELL_LOWER = {1: 2, 2: 12, 3: 14, 4: 16, 5: 21, 6: 22, 7: 23, 8: 18}
CELL_JUNCTION = {j: j + 8 for j in range(1, 9)}
CELL_VMNODE = {j: j - 1 for j in range(2, 9)}
CELL_CONVERTER = {1: 1, 2: 2, 3: 3, 4: 4, 5: 6, 6: 5, 7: 7, 8: 8}
CELL_MASS = {1: 1, 2: 3, 3: 4, 4: 6, 5: 7, 6: 9, 7: 10, 8: 12}
# Converter c: ground-side EB3N02 node, bus EB3N03 node, duty-command junction,
# fixed-temperature source.
CONV_GROUND = {1: 1, 2: 2, 3: 3, 4: 4, 5: 7, 6: 5, 7: 8, 8: 6}
CONV_BUS = {1: 5, 2: 6, 3: 7, 4: 8, 5: 19, 6: 9, 7: 20, 8: 10}
CONV_COMMAND = {1: 10, 2: 3, 3: 4, 4: 5, 5: 7, 6: 6, 7: 8, 8: 9}
CONV_THTS1 = {1: 1, 2: 2, 3: 3, 4: 4, 5: 7, 6: 5, 7: 8, 8: 6}
# Ground-side chain from the ground towards EBZC01 1, and bus chain from the
# module's positive node towards EBZC01 2.
GROUND_CHAIN = [6, 8, 7, 5, 4, 3, 2, 1]
BUS_CHAIN = [3, 5, 6, 7, 8, 9, 19, 20, 10]
# Command input of cell k and its transmitter.
CMD_TRANS = {1: 2, 2: 3, 3: 4, 4: 18, 5: 5, 6: 6, 7: 7, 8: 8}
CMD_SPLIT = {1: 11, **{k: k + 2 for k in range(2, 9)}}
CMD_SWITCHES = {1: (9, 10), **{k: (k, k + 9) for k in range(2, 9)}}
# Thermal masses: port heat flows 1..4 (owner, variable).
MASS_PORTS = {
    1: [("THCD00", 1, "dh1"), ("ESSBATCA01", 1, "dh"), ("THHF0", 6, "dh1"), ("THHF0", 13, "dh1")],
    2: [("THCD00", 2, "dh2"), ("THHF0", 1, "dh1"), ("THCD00", 1, "dh2"), ("THGCV2", 1, "dh1")],
    3: [("THCD00", 3, "dh1"), ("ESSBATCA01", 2, "dh"), ("THCD00", 2, "dh1"), ("THHF0", 12, "dh1")],
    4: [("THCD00", 4, "dh1"), ("ESSBATCA01", 3, "dh"), ("THCD00", 3, "dh2"), ("THHF0", 11, "dh1")],
    5: [("THCD00", 5, "dh2"), ("THHF0", 2, "dh1"), ("THCD00", 4, "dh2"), ("THGCV2", 2, "dh1")],
    6: [("THCD00", 6, "dh1"), ("ESSBATCA01", 4, "dh"), ("THCD00", 5, "dh1"), ("THHF0", 10, "dh1")],
    7: [("THCD00", 7, "dh1"), ("ESSBATCA01", 5, "dh"), ("THCD00", 6, "dh2"), ("THHF0", 14, "dh1")],
    8: [("THCD00", 8, "dh2"), ("THHF0", 3, "dh1"), ("THCD00", 7, "dh2"), ("THGCV2", 3, "dh1")],
    9: [("THCD00", 9, "dh1"), ("ESSBATCA01", 6, "dh"), ("THCD00", 8, "dh1"), ("THHF0", 9, "dh1")],
    10: [("THCD00", 10, "dh1"), ("ESSBATCA01", 7, "dh"), ("THCD00", 9, "dh2"), ("THHF0", 7, "dh1")],
    11: [("THCD00", 11, "dh2"), ("THHF0", 4, "dh1"), ("THCD00", 10, "dh2"), ("THGCV2", 4, "dh1")],
    12: [("THHF0", 5, "dh1"), ("ESSBATCA01", 8, "dh"), ("THCD00", 11, "dh1"), ("THHF0", 8, "dh1")],
    13: [("THN02", 3, "dh3"), ("THTS0", 1, "dh1"), ("THHF0", 15, "dh1"), ("THGCV0", 1, "dh1")],
}
# Conduction k: (port 1 temperature, port 2 temperature).
COND_PORTS = {
    1: (("THC000", 1, "t1"), ("THC000", 2, "t3")), 2: (("THC000", 3, "t3"), ("THC000", 2, "t1")),
    3: (("THC000", 3, "t1"), ("THC000", 4, "t3")), 4: (("THC000", 4, "t1"), ("THC000", 5, "t3")),
    5: (("THC000", 6, "t3"), ("THC000", 5, "t1")), 6: (("THC000", 6, "t1"), ("THC000", 7, "t3")),
    7: (("THC000", 7, "t1"), ("THC000", 8, "t3")), 8: (("THC000", 9, "t3"), ("THC000", 8, "t1")),
    9: (("THC000", 9, "t1"), ("THC000", 10, "t3")), 10: (("THC000", 10, "t1"), ("THC000", 11, "t3")),
    11: (("THC000", 12, "t3"), ("THC000", 11, "t1")),
}
CONV_PORTS = {1: (("THC000", 2, "t4"), ("THN02", 3, "t2")), 2: (("THC000", 5, "t4"), ("THN02", 1, "t2")),
              3: (("THC000", 8, "t4"), ("THN02", 2, "t2")), 4: (("THC000", 11, "t4"), ("THN02", 2, "t1"))}


def given_numbers():
    """Variable numbers that are given: {(type, inst, name): number}."""
    g = {}

    def put(t, i, n, v):
        key = (t, i, n)
        if key in g and g[key] != v:
            raise ValueError(f"conflicting given numbers for {key}: {g[key]} and {v}")
        g[key] = v

    for k, v in enumerate([266, 283, 298, 313, 328, 343, 358, 373, 388, 403, 418, 433], 1):
        put("THC000", k, "t1", v)
    put("RIN00", 1, "output", 558)
    put("THC000", 13, "t1", 680)
    put("EBPS03", 1, "I", 821)
    put("EBPOT1", 1, "Enpos", 827)
    put("EBPOT1", 1, "Enneg", 828)
    for k in range(1, 9):
        base = 891 + 71 * (k - 1)
        own = TYPE_VARS["ESSBATCA01"][3:]
        for off, name in enumerate(own):
            put("ESSBATCA01", k, name, base + off)
    for name, v in [("command_cell1", 254), ("command_cell2", 255), ("command_cell3", 256),
                    ("command_cell4", 1459), ("command_cell5", 257), ("command_cell6", 258),
                    ("command_cell7", 259), ("command_cell8", 260), ("SoC", 576), ("Ich_max", 560)]:
        put("expseu", 1, name, v)
    for i, v in zip(range(9, 19), [442, 443, 445, 447, 449, 451, 453, 455, 457, 497]):
        put("SIGRECEI0", i, "output", v)
    put("THTS1", 1, "t1", 13)
    put("EBZC01", 1, "I1", 30)
    for i, v in zip(range(2, 7), [37, 47, 57, 67, 77]):
        put("THTS1", i, "t1", v)
    put("EBZC01", 2, "I1", 84)
    put("THTS1", 7, "t1", 139)
    put("THTS1", 8, "t1", 149)
    for i, v in zip(range(1, 16), [284, 329, 374, 419, 432, 269, 406, 436, 391, 346, 316, 301,
                                   271, 361, 679]):
        put("THHF0", i, "dh1", v)
    put("EBCT10", 1, "U", 539)
    put("THTS0", 1, "dh1", 547)
    for k, (i1, i3, ii) in enumerate([(228, 190, 688), (232, 226, 704), (236, 230, 720),
                                      (240, 234, 736), (244, 238, 752), (248, 242, 768),
                                      (252, 246, 784), (208, 250, 800)], 1):
        put("EBVT01", k, "I1", i1)
        put("EBVT01", k, "I3", i3)
        put("EBVT01", k, "I", ii)
    put("EBZV01", 1, "V1", 833)
    for i, v in enumerate([533, 691, 707, 723, 739, 755, 771, 787, 803], 1):
        put("ZOH00", i, "output", v)
    put("QUAN0", 1, "resol0GEN", 537)
    put("CONS00", 9, "k0GEN", 813)
    put("RSTAT", 1, "adams_2", 515)
    # Duplicated temperatures of the thermal masses.
    for k, (a, b, c) in enumerate([(268, 270, 272), (285, 277, 287), (300, 292, 302),
                                   (315, 307, 317), (330, 322, 332), (345, 337, 347),
                                   (360, 352, 362), (375, 367, 377), (390, 382, 392),
                                   (405, 397, 407), (420, 412, 422), (435, 427, 437),
                                   (546, 678, 549)], 1):
        put("THC000", k, "t2", a)
        put("THC000", k, "t3", b)
        put("THC000", k, "t4", c)
    put("THN02", 3, "t1", 495)
    put("THN02", 3, "t2", 461)
    put("EBPS03", 1, "I2", 817)
    for k, (d2, d1) in enumerate([(278, 265), (282, 293), (308, 297), (323, 312), (327, 338),
                                  (353, 342), (368, 357), (372, 383), (398, 387), (413, 402),
                                  (417, 428)], 1):
        put("THCD00", k, "dh2", d2)
        put("THCD00", k, "dh1", d1)
    for k, (d2, d1) in enumerate([(462, 286), (470, 331), (478, 376), (486, 421)], 1):
        put("THGCV2", k, "dh2", d2)
        put("THGCV2", k, "dh1", d1)
    put("THN02", 3, "dh3", 681)
    put("THN02", 1, "dh3", 496)
    put("THN02", 2, "dh3", 493)
    put("THN02", 1, "t1", 494)
    put("THN02", 1, "t2", 469)
    put("THN02", 2, "t1", 485)
    put("THN02", 2, "t2", 477)
    put("THTS0", 1, "outt", 548)
    put("MUL00", 2, "outp", 561)
    put("MUL00", 3, "outp", 580)
    put("SIGFXA01", 1, "u", 557)
    put("SGN10", 1, "outp", 818)
    put("EBPOT1", 1, "output", 822)
    put("SW00", 1, "out1", 564)
    put("SPLT0", 2, "out1", 565)
    put("EB4N01", 1, "V3", 814)
    put("EBPOT1", 1, "Vup", 816)
    put("EBPS03", 1, "U", 819)
    put("EBPS03", 1, "P", 820)
    for off, name in enumerate(TYPE_VARS["RIN00"][1:]):
        put("RIN00", 1, name, 566 + off)
    put("EBPOT1", 1, "Iup", 673)
    put("EBPS03", 1, "I1", 815)
    put("EBAS03", 1, "I2", 675)
    put("EBAS03", 1, "I1", 830)
    put("EBCT10", 1, "I", 540)
    put("EBCT10", 1, "vsig", 538)
    put("EBCT10", 1, "I3", 192)
    put("EBCT10", 1, "V1", 18)
    put("ZOH00", 1, "tnext", 542)
    put("EBPOT1", 1, "En", 826)
    put("EB4N01", 1, "I1", 834)
    put("ESSBATCA01", 1, "dh", 267)
    put("ESSBATCA01", 4, "dh", 344)
    put("ESSBATCA01", 5, "dh", 359)
    put("ESSBATCA01", 6, "dh", 389)
    put("ESSBATCA01", 7, "dh", 404)
    put("ESSBATCA01", 8, "dh", 434)
    # Converters.
    for j in range(1, 9):
        for off, name in enumerate(["Uin", "Iin", "Uout", "Iout", "Ku", "actRSlosses",
                                    "powerRSlosses"]):
            put("ESCSDCDCI06", j, name, 835 + 7 * (j - 1) + off)
    for j, v in CONV_COMMAND.items():
        pass
    for j, v in zip([10, 3, 4, 5, 7, 6, 8, 9], [647, 591, 599, 607, 623, 615, 631, 639]):
        put("JUN3P", j, "output", v)
    for n, v in [(1, 27), (2, 39), (3, 49), (4, 59), (7, 141), (5, 69), (8, 151), (6, 79)]:
        put("EB3N02", n, "V1", v)
    for n, v in [(5, 33), (6, 43), (7, 53), (8, 63), (19, 145), (9, 73), (20, 153), (10, 83)]:
        put("EB3N03", n, "V1", v)
    for j, d, i5, i6, i2, i3 in [(1, 12, 0, 6, 26, 32), (2, 36, 90, 96, 38, 42),
                                 (3, 46, 102, 108, 48, 52), (4, 56, 114, 120, 58, 62),
                                 (5, 138, 184, 160, 140, 144), (6, 66, 126, 154, 68, 72),
                                 (7, 148, 178, 166, 150, 152), (8, 76, 172, 132, 78, 82)]:
        put("ESCSDCDCI06", j, "dh4", d)
        put("ESCSDCDCI06", j, "I5", i5)
        put("ESCSDCDCI06", j, "I6", i6)
        put("ESCSDCDCI06", j, "I2", i2)
        put("ESCSDCDCI06", j, "I3", i3)
    # Cells: V2, lower (V1, V2), upper (V1, V2), junction (V1, V3), voltmeter node
    # (V2, V3), voltmeter (vsig, U), sampler tnext.
    cells = {
        1: (4, (7, 9), (1, 3), (191, 193), None, (686, 687), 698),
        2: (94, (97, 99), (91, 93), (195, 10), (227, 229), (702, 703), 714),
        3: (106, (109, 111), (103, 105), (197, 100), (231, 233), (718, 719), 730),
        4: (118, (121, 123), (115, 117), (199, 112), (235, 237), (734, 735), 746),
        5: (130, (155, 157), (127, 129), (201, 124), (239, 241), (750, 751), 762),
        6: (188, (161, 163), (185, 187), (203, 158), (243, 245), (766, 767), 778),
    }
    for j, (v2, lo, up, jn, vm, vt, tn) in cells.items():
        put("ESSBATCA01", j, "V2", v2)
        put("EB3N03", CELL_LOWER[j], "V1", lo[0])
        put("EB3N03", CELL_LOWER[j], "V2", lo[1])
        put("EB3N03", CELL_UPPER[j], "V1", up[0])
        put("EB3N03", CELL_UPPER[j], "V2", up[1])
        put("EB3N02", CELL_JUNCTION[j], "V1", jn[0])
        put("EB3N02", CELL_JUNCTION[j], "V3", jn[1])
        if vm:
            put("EB3N01", CELL_VMNODE[j], "V2", vm[0])
            put("EB3N01", CELL_VMNODE[j], "V3", vm[1])
        put("EBVT01", j, "vsig", vt[0])
        put("EBVT01", j, "U", vt[1])
        put("ZOH00", j + 1, "tnext", tn)
    put("EB3N01", 6, "V3", 249)
    put("EB3N03", 23, "V2", 169)
    put("EB3N03", 18, "V2", 135)
    for n, (a, b) in [(3, (15, 17)), (5, (33, 35)), (6, (43, 45)), (7, (53, 55)), (8, (63, 65)),
                      (9, (73, 75)), (19, (145, 147)), (20, (153, 86)), (27, (674, 676)),
                      (10, (83, 85))]:
        put("EB3N03", n, "V1", a)
        put("EB3N03", n, "V2", b)
    for n, v in [(1, 29), (2, 41), (3, 51), (4, 61), (5, 71), (7, 143), (8, 80), (6, 20),
                 (9, 2), (17, 22)]:
        put("EB3N02", n, "I2", v)
    for n, v in [(10, 87), (20, 146), (19, 74), (9, 64), (8, 54), (7, 44), (6, 34), (5, 14),
                 (3, 19), (27, 16), (4, 25)]:
        put("EB3N03", n, "I3", v)
    rows = [(1, 5, 8, 11, 92, 194), (2, 95, 98, 101, 104, 196), (3, 107, 110, 113, 116, 198),
            (4, 119, 122, 125, 128, 200), (5, 131, 156, 159, 186, 202),
            (6, 189, 162, 165, 180, 204), (7, 183, 168, 171, 174, 206), (8, 177, 134, 137, 22, None)]
    for j, up, i1, lo, nj, vm in rows:
        put("EB3N03", CELL_UPPER[j], "I3", up)
        put("ESSBATCA01", j, "I1", i1)
        put("EB3N03", CELL_LOWER[j], "I3", lo)
        if j < 8:
            put("EB3N02", CELL_JUNCTION[j + 1], "I2", nj)
            put("EB3N01", j, "I1", vm)
    put("THC000", 10, "se", 408)
    put("THC000", 10, "powerCmass", 409)
    put("THC000", 10, "calcmass", 410)
    put("THC000", 10, "x", 411)
    put("THC000", 12, "se", 438)
    put("THC000", 12, "powerCmass", 439)
    put("THC000", 12, "calcmass", 440)
    put("THC000", 12, "x", 441)
    return g


def residual_order():
    """The body of the residual: ('call', type, inst, func) and ('eq', type, inst, names)
    and ('scratch', k, source) items in sorted order."""
    o = []

    def call(t, i, func=None):
        o.append(("call", t, i, func or t.lower() + "_"))

    def calls(t, insts):
        for i in insts:
            call(t, i)

    def eq(t, insts, names):
        for i in insts:
            o.append(("eq", t, i, names))

    def piece(m, k):
        call("ESCSDCDCI06", k, f"escsdcdci06_macro{m}_")

    calls("THSD00", range(1, 4))
    call("RSTAT", 1)
    calls("EBZC01", range(1, 3))
    eq("EB3N01", range(1, 8), ["I1"])
    calls("SIGTRANS0", range(2, 9))
    calls("SIGRAND0", range(1, 4))
    calls("UD00", range(1, 4))
    eq("SPLT0", [2], ["out1", "out2"])
    call("CONS00", 1)
    call("UD00", 4)
    for g in range(1, 9):
        calls("SIGRAND0", range(3 * g + 1, 3 * g + 4))
        call("CONS00", g + 1)
    eq("EBPS03", [1], ["I2"])
    eq("EBPOT1", [1], ["Iup"])
    eq("EB4N01", [1], ["V2", "V3", "V4"])
    call("SIGTRANS0", 18)
    eq("EB3N03", [4], ["V1", "V2"])
    eq("EB3N02", [6, 8, 17], ["V1", "V3"])
    calls("SIGRECEI0", range(1, 9))
    call("SW00", 1)
    eq("SPLT0", [3], ["out1", "out2"])
    eq("MUL00", [5], ["outp"])
    eq("SPLT0", range(4, 12), ["out1", "out2"])
    calls("SW00", range(10, 18))
    eq("JUN3P", [13, 16, 19, 22, 25, 28, 31, 34], ["output"])
    eq("EBPS03", [1], ["I1"])
    eq("EB3N03", [18], ["V1", "V2"])
    eq("EB3N02", [7], ["V1", "V3"])
    eq("MUL00", [2], ["outp"])
    call("RIN00", 1)
    eq("MUL00", [4], ["outp"])
    for k in range(2, 10):
        call("SW00", k)
        eq("JUN3P", [k + 1], ["output"])
        if k == 9:
            eq("ESSBATCA01", [8], ["V2"])
            eq("EB3N02", [5], ["V1", "V3"])
            eq("EB3N03", [24], ["V1", "V2"])
            eq("EB3N02", [16], ["V1", "V3"])
            eq("EB3N01", [7], ["V2", "V3"])
    call("SIGFXA01", 1)
    eq("MUL00", [3], ["outp"])
    o.append(("scratch", 0, ("MUL00", 2, "outp")))
    o.append(("scratch", 1, ("MUL00", 3, "outp")))
    call("GENSUM1", 1)
    call("EBVT01", 8)
    call("ZOH00", 9)
    eq("SGN10", [1], ["outp"])
    eq("EBAS03", [1], ["I1", "I2"])
    piece(3, 8)
    eq("EB3N02", [4], ["V1", "V3"])
    eq("EB3N03", [23], ["V1", "V2"])
    eq("EB3N03", [27], ["I3"])
    eq("JUN3P", [32], ["output"])
    eq("MUL00", [13], ["outp"])
    eq("ESSBATCA01", [7], ["V2"])
    eq("EB3N02", [3], ["V1", "V3"])
    eq("EB3N03", [25], ["V1", "V2"])
    eq("EB3N02", [15], ["V1", "V3"])
    eq("EB3N01", [6], ["V2", "V3"])
    call("EBVT01", 7)
    call("ZOH00", 8)
    eq("JUN3P", [33], ["output"])
    call("QUAN0", 9)
    call("SIGTRANS0", 17)
    piece(3, 7)
    eq("EB3N02", [2], ["V1", "V3"])
    eq("EB3N03", [22], ["V1", "V2"])
    call("SIGRECEI0", 17)
    eq("JUN3P", [29], ["output"])
    eq("MUL00", [12], ["outp"])
    eq("ESSBATCA01", [6], ["V2"])
    eq("EB3N02", [1], ["V1", "V3"])
    eq("EB3N03", [26], ["V1", "V2"])
    eq("EB3N02", [14], ["V1", "V3"])
    eq("EB3N01", [5], ["V2", "V3"])
    call("EBVT01", 6)
    call("ZOH00", 7)
    eq("JUN3P", [30], ["output"])
    call("QUAN0", 8)
    call("SIGTRANS0", 16)
    piece(3, 5)
    eq("EB3N03", [21], ["V1", "V2"])
    call("SIGRECEI0", 16)
    # Cells 5 down to 2 follow one pattern: (cell, junction adder, product,
    # upper node, junction, voltmeter node, converter of the next cell, lower
    # node of the cell below).
    for cell, jun, mul, upper, junc, vmn, nxt_piece, lower_below, q, st, rc in [
            (5, 26, 11, 17, 13, 4, 6, 16, 7, 15, 15),
            (4, 23, 10, 15, 12, 3, 4, 14, 6, 14, 14),
            (3, 20, 9, 13, 11, 2, 3, 12, 5, 13, 13),
            (2, 17, 8, 11, 10, 1, 2, 2, 4, 12, 12)]:
        eq("JUN3P", [jun], ["output"])
        eq("MUL00", [mul], ["outp"])
        eq("ESSBATCA01", [cell], ["V2"])
        eq("EB3N03", [upper], ["V1", "V2"])
        eq("EB3N02", [junc], ["V1", "V3"])
        eq("EB3N01", [vmn], ["V2", "V3"])
        call("EBVT01", cell)
        call("ZOH00", cell + 1)
        eq("JUN3P", [jun + 1], ["output"])
        call("QUAN0", q)
        call("SIGTRANS0", st)
        piece(3, nxt_piece)
        eq("EB3N03", [lower_below], ["V1", "V2"])
        call("SIGRECEI0", rc)
    eq("JUN3P", [14], ["output"])
    eq("MUL00", [7], ["outp"])
    eq("ESSBATCA01", [1], ["V2"])
    eq("EB3N03", [1], ["V1", "V2"])
    eq("EB3N02", [9], ["V1", "V3"])
    eq("EBCT10", [1], ["V1"])
    call("EBVT01", 1)
    call("ZOH00", 2)
    eq("JUN3P", [15], ["output"])
    call("QUAN0", 3)
    call("SIGTRANS0", 11)
    piece(3, 1)
    eq("EB3N03", [3, 5, 6, 7, 8, 9, 19, 20], ["V1", "V2"])
    call("SIGRECEI0", 11)
    eq("EB3N03", [27], ["V1", "V2"])
    eq("JUN3P", [11], ["output"])
    eq("MUL00", [6], ["outp"])
    eq("EBPOT1", [1], ["Vup"])
    call("EBPOT1", 1, "ebpot1_output_")
    call("EBAS03", 1)
    for k in range(1, 8):
        piece(1, k)
        piece(4, k)
        piece(5, k)
    eq("EB3N03", [10], ["V1", "V2"])
    eq("JUN3P", [12], ["output"])
    call("QUAN0", 2)
    call("SIGTRANS0", 10)
    call("EBPS03", 1)
    call("EBPOT1", 1)
    for k in range(1, 8):
        piece(0, k)
        eq("ESCSDCDCI06", [k], ["I5", "I6"])
        piece(2, k)
    piece(1, 8)
    piece(4, 8)
    piece(5, 8)
    call("SIGRECEI0", 10)
    for k in range(1, 8):
        call("ESCSDCDCI06", k)
        eq("ESCSDCDCI06", [k], ["I2", "I3"])
    piece(0, 8)
    eq("ESCSDCDCI06", [8], ["I5", "I6"])
    piece(2, 8)
    eq("EB3N02", [1, 2, 3, 4, 5, 7, 8], ["I2"])
    call("ESCSDCDCI06", 8)
    eq("ESCSDCDCI06", [8], ["I2", "I3"])
    eq("EB3N02", [6], ["I2"])
    eq("EB3N03", [10, 20, 19, 9, 8, 7, 6, 5, 3], ["I3"])
    call("EBCT10", 1)
    eq("EBCT10", [1], ["vsig", "I3"])
    call("ZOH00", 1)
    eq("EB3N02", [9], ["I2"])
    eq("JUN3P", [1], ["output"])
    eq("SPLT0", [1], ["out1", "out2"])
    call("FXY0", 1)
    eq("EB3N03", [1], ["I3"])
    eq("MUL00", [1], ["outp"])
    eq("ESSBATCA01", [1], ["I1"])
    eq("EB3N03", [2], ["I3"])
    eq("EB3N02", [10], ["I2"])
    eq("JUN3P", [2], ["output"])
    call("QUAN0", 1)
    call("SIGTRANS0", 1)
    eq("EB3N03", [11], ["I3"])
    call("SIGRECEI0", 9)
    uppers = [12, 13, 14, 15, 16, 17, 21, 26, 22, 25, 23, 24, 18, 4]
    for k in range(2, 9):
        eq("ESSBATCA01", [k], ["I1"])
        eq("EB3N03", [uppers[2 * (k - 2)]], ["I3"])
        eq("EB3N02", [k + 9], ["I2"])
        eq("EB3N03", [uppers[2 * (k - 2) + 1]], ["I3"])
    eq("EB4N01", [1], ["I1"])
    eq("THC000", range(1, 13), ["t2", "t3", "t4"])
    eq("THN02", [3], ["t1", "t2"])
    eq("THC000", [13], ["t2", "t3", "t4"])
    calls("ESSBATCA01", range(1, 9))
    call("THGCV2", 1)
    eq("THGCV2", [1], ["dh2"])
    eq("THN02", [1, 2], ["t1", "t2"])
    eq("THTS0", [1], ["outt"])
    call("SIGTRANS0", 9)
    call("THGCV0", 1)
    for p in (2, 3, 4):
        call("THGCV2", p)
        eq("THGCV2", [p], ["dh2"])
    eq("THN02", [2], ["dh3"])
    call("SIGRECEI0", 18)
    eq("THN02", [1, 3], ["dh3"])
    call("THC000", 13)
    for k in range(1, 12):
        call("THCD00", k)
        eq("THCD00", [k], ["dh2"])
    call("THC000", 12)
    calls("THC000", range(1, 12))
    return o


def inline_operands(t, i, n):
    """The form of the in-line equation that writes t_i.n: (op, operands) where op is
    'copy', 'neg', 'sum', 'sum3', 'mul', 'sensor' or 'transducer' and operands are
    (type, inst, name) triples."""
    V = lambda tt, ii, nn: (tt, ii, nn)
    up_cell = {v: k for k, v in CELL_UPPER.items()}
    lo_cell = {v: k for k, v in CELL_LOWER.items()}
    conv_of_ground = {v: k for k, v in CONV_GROUND.items()}
    conv_of_bus = {v: k for k, v in CONV_BUS.items()}
    cmd_of_split = {v: k for k, v in CMD_SPLIT.items()}
    if t == "EB3N01":
        if n == "I1":
            return "sum", [V("EBVT01", i + 1, "I3"), V("EBVT01", i, "I1")]
        return "copy", [V("EB3N02", i + 9, "V1")]
    if t == "EB3N02":
        if i in GROUND_CHAIN:
            pos = GROUND_CHAIN.index(i)
            if n == "I2":
                nxt = V("EBZC01", 1, "I1") if i == 1 else V("EB3N02", GROUND_CHAIN[pos + 1], "I2")
                return "sum", [V("ESCSDCDCI06", conv_of_ground[i], "I2"), nxt]
            src = V("EB3N03", 4, "V1") if pos == 0 else V("EB3N02", GROUND_CHAIN[pos - 1], "V3")
            return "copy", [src]
        if i == 17:
            if n == "I2":
                return "sum", [V("EBVT01", 8, "I1"), V("EB3N03", 18, "I3")]
            return "copy", [V("EB3N03", 4, "V2")]
        c = i - 8
        if n == "I2":
            if c == 1:
                return "sum", [V("EBVT01", 1, "I3"), V("EBCT10", 1, "I3")]
            return "sum", [V("EB3N01", c - 1, "I1"), V("EB3N03", CELL_LOWER[c - 1], "I3")]
        return "copy", [V("EB3N03", CELL_UPPER[c], "V2")]
    if t == "EB3N03":
        if i in up_cell:
            c = up_cell[i]
            if n == "I3":
                return "sum", [V("ESCSDCDCI06", CELL_CONVERTER[c], "I5"), V("EB3N02", c + 8, "I2")]
            return "copy", [V("ESSBATCA01", c, "V2")]
        if i in lo_cell:
            c = lo_cell[i]
            if n == "I3":
                return "sum", [V("ESCSDCDCI06", CELL_CONVERTER[c], "I6"), V("ESSBATCA01", c, "I1")]
            return "copy", [V("EB3N02", 17, "V3") if c == 8 else V("EB3N02", c + 9, "V3")]
        if i == 4:
            if n == "I3":
                return "sum", [V("EB3N02", 6, "I2"), V("EB3N02", 17, "I2")]
            return "copy", [V("EB4N01", 1, "V4")]
        if i == 27:
            if n == "I3":
                return "sum", [V("EBPOT1", 1, "Iup"), V("EBAS03", 1, "I2")]
            return "copy", [V("EB3N03", 3, "V2")]
        if i == 3:
            if n == "I3":
                return "sum", [V("EB3N03", 5, "I3"), V("EB3N03", 27, "I3")]
            return "copy", [V("EBCT10", 1, "V1")]
        pos = BUS_CHAIN.index(i)
        if n == "I3":
            nxt = V("EBZC01", 2, "I1") if i == 10 else V("EB3N03", BUS_CHAIN[pos + 1], "I3")
            return "sum", [V("ESCSDCDCI06", conv_of_bus[i], "I3"), nxt]
        prev = BUS_CHAIN[pos - 1]
        return "copy", [V("EB3N03", prev, "V1" if prev == 3 else "V2")]
    if t == "EB4N01":
        if n == "I1":
            return "sum3", [V("EBAS03", 1, "I1"), V("EBPS03", 1, "I1"), V("EB3N03", 4, "I3")]
        return "copy", [V("EBZV01", 1, "V1")]
    if t == "JUN3P":
        if i == 1:
            return "sum", [V("SIGRAND0", 1, "random"), V("ZOH00", 1, "output")]
        if i == 2:
            return "sum", [V("MUL00", 1, "outp"), V("SIGRAND0", 2, "random")]
        if 3 <= i <= 10:
            cell = 1 if i == 10 else i - 1
            a, b = CMD_SWITCHES[cell]
            return "sum", [V("SW00", a, "out1"), V("SW00", b, "out1")]
        m, r = divmod(i - 5, 3)
        if r == 0:
            return "sum", [V("SIGRAND0", 3 * m - 2, "random"), V("ZOH00", m, "output")]
        if r == 1:
            return "sum", [V("MUL00", m + 4, "outp"), V("SIGRAND0", 3 * m - 1, "random")]
        return "sum", [V("CONS00", m, "out"), V("SIGRAND0", 3 * m, "random")]
    if t == "MUL00":
        table = {1: (V("SPLT0", 1, "out1"), V("FXY0", 1, "output")),
                 2: (V("MUL00", 5, "outp"), V("UD00", 2, "output")),
                 3: (V("MUL00", 4, "outp"), V("UD00", 4, "output")),
                 4: (V("SPLT0", 3, "out2"), V("UD00", 3, "output")),
                 5: (V("SPLT0", 3, "out1"), V("CONS00", 1, "out"))}
        if i in table:
            return "mul", list(table[i])
        m = i - 4
        return "mul", [V("JUN3P", 3 * m + 5, "output"), V("JUN3P", 3 * m + 7, "output")]
    if t == "SPLT0":
        src = {1: V("JUN3P", 1, "output"), 2: V("UD00", 1, "output"),
               3: V("expseu", 1, "Ich_max")}
        if i in src:
            return "copy", [src[i]]
        return "copy", [V("SIGRECEI0", cmd_of_split[i], "output")]
    if t == "SGN10":
        return "neg", [V("SIGFXA01", 1, "u")]
    if t == "THN02":
        if n == "dh3":
            return "sum", {3: [V("THN02", 1, "dh3"), V("THGCV2", 1, "dh2")],
                           1: [V("THN02", 2, "dh3"), V("THGCV2", 2, "dh2")],
                           2: [V("THGCV2", 4, "dh2"), V("THGCV2", 3, "dh2")]}[i]
        return "copy", [{3: V("THC000", 13, "t1"), 1: V("THN02", 3, "t1"),
                         2: V("THN02", 1, "t1")}[i]]
    if t == "THTS0":
        return "sensor", [V("THC000", 13, "t2")]
    if t == "EBCT10":
        if n == "I3":
            return "copy", [V("EB3N03", 3, "I3")]
        if n == "V1":
            return "copy", [V("EB3N02", 9, "V3")]
        return "transducer", [V("EB3N03", 3, "I3")]
    if t == "THC000":
        return "copy", [V("THC000", i, "t1")]
    if t in ("THCD00", "THGCV2"):
        return "neg", [V(t, i, "dh1")]
    if t == "ESCSDCDCI06":
        return {"I2": ("copy", [V(t, i, "Iin")]), "I3": ("neg", [V(t, i, "Iin")]),
                "I5": ("copy", [V(t, i, "Iout")]), "I6": ("neg", [V(t, i, "Iout")])}[n]
    if t == "ESSBATCA01":
        if n == "I1":
            return "copy", [V("EB3N03", CELL_UPPER[i], "I3")]
        return "sum", [V("EB3N03", CELL_LOWER[i], "V2"), V(t, i, "U")]
    if t == "EBPS03":
        return ("copy", [V(t, i, "I")]) if n == "I2" else ("neg", [V(t, i, "I2")])
    if t == "EBPOT1":
        return ("copy", [V("EBPS03", 1, "I2")]) if n == "Iup" else ("copy", [V("EB3N03", 27, "V1")])
    if t == "EBAS03":
        return ("neg" if n == "I1" else "copy"), [V("GENSUM1", 1, "output")]
    raise KeyError((t, i, n))


# The cell's variables that this configuration leaves out, each passed as null
# in its declared place: the count of nulls after the variable named.
CELL_ABSENT_AFTER = {
    "Icellref": 2,      # Ifilt (state pair)
    "faradeff": 2,      # xhyst (state pair)
    "Itr": 20,          # xpos .. nvent (ten state pairs)
    "P": 1,             # ventstate (value only)
    "fracQtr": 4,       # sohc, sohr (state pairs)
    "drgainvar": 4,     # Qloss, rgain (state pairs)
    "deltaUohm": 2,     # deltaUct (state pair)
    "powerCelec": 8,    # optPowerRS, optPowerC, actRSelec, actCelec (wanted flag, address)
}


def call_args(t, i, func):
    """Arguments of a run call after the instance number, as (kind, payload)."""
    V = lambda tt, ii, nn: ("var", (tt, ii, nn))
    S = lambda tt, ii, nn: [("state", (tt, ii, nn)), ("deriv", (tt, ii, nn))]
    null = ("null", None)
    sl = lambda *ks: [(k, None) for k in ks]
    own = lambda *names: [V(t, i, n) for n in names]
    if func == "thsd00_":
        return own("mtot", "se") + sl("rp", "ip", "tp", "rs", "is")
    if func == "rstat_":
        scal = TYPE_VARS["RSTAT"][:15]
        return own(*scal) + [V(t, i, "adams_1"), V(t, i, "bdf_1")] + sl("rs")
    if func == "ebzc01_":
        return []
    if func == "sigtrans0_":
        if i == 1:
            src = V("QUAN0", 1, "output")
        elif 10 <= i <= 17:
            src = V("QUAN0", i - 8, "output")
        elif i == 9:
            src = V("THTS0", 1, "outt")
        else:
            cell = {v: k for k, v in CMD_TRANS.items()}[i]
            src = V("expseu", 1, f"command_cell{cell}")
        return sl("size", "size") + own("transout") + [src] + sl("ip")
    if func == "sigrecei0_":
        trans = CMD_TRANS[i] if i <= 8 else {9: 1, 18: 9}.get(i, i)
        return sl("size", "size") + own("output") + [V("SIGTRANS0", trans, "transout")] + sl("ip")
    if func in ("sigrand0_", "ud00_"):
        return own(TYPE_VARS[t][0]) + sl("rp", "ip", "rs", "is", "flag", "time")
    if func == "cons00_":
        return own("out", "k0GEN") + sl("rp", "flag")
    if func == "sw00_":
        if i == 1:
            src = V("SPLT0", 2, "out2")
        else:
            cell = [k for k, ab in CMD_SWITCHES.items() if i in ab][0]
            src = V("SPLT0", CMD_SPLIT[cell], "out1" if CMD_SWITCHES[cell][0] == i else "out2")
        return own("out1") + [src] + own("thold0GEN", "vbelow0GEN", "vabove0GEN") + sl("rp", "is", "flag")
    if func == "rin00_":
        return (S(t, i, "output") + [V("SW00", 1, "out1"), V("SPLT0", 2, "out1")]
                + own(*TYPE_VARS["RIN00"][1:]) + sl("rp", "ip", "rs", "is", "flag"))
    if func == "sigfxa01_":
        return sl("size") + own("u") + [V("RIN00", 1, "output")] + sl("rp", "ip", "tp", "is")
    if func == "gensum1_":
        return sl("size", "size") + own("output") + sl("scratch", "ip", "tp", "is")
    if func == "fxy0_":
        return [V("SPLT0", 1, "out2")] + own("output") + [V("SIGRAND0", 3, "random")] + sl("ip", "tp", "is")
    if func == "zoh00_":
        src = V("EBCT10", 1, "vsig") if i == 1 else V("EBVT01", i - 1, "vsig")
        return own("output") + [src] + own("tnext") + sl("rp", "flag", "time")
    if func == "quan0_":
        src = V("JUN3P", 2, "output") if i == 1 else V("JUN3P", 3 * i + 6, "output")
        return own("output") + [src] + own("resol0GEN") + sl("rp", "is", "flag", "time")
    if func == "ebvt01_":
        ground = V("EB3N02", 17, "V1") if i == 8 else V("EB3N01", i, "V3")
        top = V("EB3N02", 9, "V1") if i == 1 else V("EB3N01", i - 1, "V2")
        return [ground] + own("vsig") + [top] + own("U") + sl("rp", "ip")
    if func == "ebct10_":
        return [V("EB3N03", 3, "I3"), V("EB3N02", 9, "V3")] + own("I") + sl("rp", "ip", "rs")
    if func == "ebas03_":
        return [V("EB4N01", 1, "V2"), V("EB3N03", 27, "V2"), V("GENSUM1", 1, "output")] + own("U", "I")
    if func == "ebps03_":
        return ([V("EB4N01", 1, "V3"), V("EBPOT1", 1, "Vup"), V("SGN10", 1, "outp")]
                + own("U", "P") + S(t, i, "I") + sl("rp", "is", "flag"))
    if func == "ebpot1_":
        return ([V("EBPS03", 1, "I2")] + own("output") + [V("EB3N03", 27, "V1")]
                + own("P", "Ppos", "Pneg", "En") + S(t, i, "Enpos") + S(t, i, "Enneg")
                + [null, null] + sl("rp", "ip"))
    if func == "ebpot1_output_":
        return ([V("EBPS03", 1, "I2"), V("EB3N03", 27, "V1")] + own("Enpos", "Enneg")
                + [null] + sl("rp", "ip", "zero"))
    if t == "ESCSDCDCI06":
        g = V("EB3N02", CONV_GROUND[i], "V1")
        b = V("EB3N03", CONV_BUS[i], "V1")
        cell = {v: k for k, v in CELL_CONVERTER.items()}[i]
        up = V("EB3N03", CELL_UPPER[cell], "V1")
        lo = V("EB3N03", CELL_LOWER[cell], "V1")
        cmd = V("JUN3P", CONV_COMMAND[i], "output")
        tail = sl("rp", "ip", "tp", "is", "flag")
        if func == "escsdcdci06_":
            return ([cmd, g, b] + own("dh4") + [up, lo]
                    + own("Uin", "Iin", "Uout", "Iout", "Ku", "actRSlosses", "powerRSlosses")
                    + [null, null] + tail)
        m = int(func[len("escsdcdci06_macro")])
        ins = {0: [V("THTS1", CONV_THTS1[i], "t1")] + own("Uin", "Uout", "Iout", "Ku"),
               1: [g, b], 2: [cmd] + own("dh4", "Uin", "Uout", "Iout", "Ku"), 3: [up, lo],
               4: [cmd] + own("Uin"), 5: own("Uin", "Uout")}[m]
        return ins + tail
    if func == "essbatca01_":
        a = [V("EB3N03", CELL_LOWER[i], "V2"), V("EB3N03", CELL_UPPER[i], "I3"), V(t, i, "dh"),
             V("THC000", CELL_MASS[i], "t2")] + S(t, i, "soc") + S(t, i, "U")
        for n in TYPE_VARS["ESSBATCA01"][5:]:
            a += S(t, i, n) if n == "deltaUdiff" else [V(t, i, n)]
            a += [null] * CELL_ABSENT_AFTER.get(n, 0)
        return a + sl("rp", "ip", "tp", "is", "flag", "time")
    if func == "thgcv2_":
        wall, fluid = CONV_PORTS[i]
        return ([V(t, i, "dh1"), ("var", wall), ("var", fluid)]
                + own("Re", "Pr", "Gr", "NuFree", "NuForced", "hconv") + sl("rp", "ip", "tp", "rs", "is"))
    if func == "thgcv0_":
        return ([V(t, i, "dh1"), V("THC000", 13, "t4")]
                + own("Re", "Pr", "Gr", "NuFree", "NuForced", "hconv") + sl("rp", "ip", "tp", "rs", "is"))
    if func == "thc000_":
        return (S(t, i, "t1") + [("var", p) for p in MASS_PORTS[i]] + own("se") + [null, null]
                + own("powerCmass") + [null, null] + own("calcmass", "x") + sl("rp", "ip", "is", "ps"))
    if func == "thcd00_":
        p1, p2 = COND_PORTS[i]
        return ([V(t, i, "dh1"), ("var", p1), ("var", p2)] + own("lambda", "lambda1", "lambda2")
                + sl("rp", "ip", "ps"))
    raise KeyError(func)


RESULT_OF_PIECE = {0: "dh4", 1: "Uin", 2: "Iin", 3: "Uout", 4: "Iout", 5: "Ku"}


def init_args(t, i):
    """Arguments of an initialiser call after the instance number, as (kind, payload)."""
    sl = lambda *ks: [(k, None) for k in ks]
    fx = lambda *names: [("fixed", (t, i, n)) for n in names]
    st = lambda *names: [("state", (t, i, n)) for n in names]
    ds = lambda *names: [("disc", (t, i, n)) for n in names]
    null = ("null", None)
    table = {
        "THSD00": sl("rp", "ip", "tp", "rs", "is"),
        "THC000": sl("rp", "ip", "is", "ps") + st("t1") + [null, null],
        "THCD00": sl("rp", "ip", "ps"),
        "THGCV2": sl("rp", "ip", "tp", "rs", "is"),
        "THGCV0": sl("rp", "ip", "tp", "rs", "is"),
        "THTS1": fx("t1"), "THHF0": fx("dh1"), "THTS0": sl("rp") + fx("dh1"),
        "RSTAT": sl("rs"),
        "SIGTRANS0": sl("size", "size", "ip"), "SIGRECEI0": sl("size", "size", "ip"),
        "SIGRAND0": sl("rp", "ip", "rs", "is"), "UD00": sl("rp", "ip", "rs", "is"),
        "RIN00": sl("rp", "ip", "rs", "is") + st("output") + ds(*DISC_VARS["RIN00"]),
        "SW00": sl("rp", "is") + ds(*DISC_VARS["SW00"]),
        "QUAN0": sl("rp", "is") + ds("resol0GEN"),
        "CONS00": sl("rp") + ds("k0GEN"),
        "ZOH00": sl("rp") + ds("output"),
        "FXY0": sl("ip", "tp", "is"),
        "SIGFXA01": sl("size", "rp", "ip", "tp", "is"),
        "GENSUM1": sl("size", "size", "ip", "tp", "is"),
        "EBVT01": sl("rp", "ip") + fx("I1", "I3", "I"),
        "EBCT10": sl("rp", "ip", "rs") + fx("U"),
        "EBPS03": sl("rp", "is") + st("I"),
        "EBPOT1": sl("rp", "ip") + st("Enpos", "Enneg") + [null],
        "EBZC01": fx("I1"), "EBZV01": fx("V1"),
        "ESCSDCDCI06": sl("rp", "ip", "tp", "is") + [null],
        "ESSBATCA01": (sl("rp", "ip", "tp", "is") + st("soc", "U") + [null] * 18
                       + st("deltaUdiff") + [null] * 4),
    }
    return table.get(t, [])


def globals_list():
    """The 92 global parameters: (name, value string, type 1 real or 2 integer)."""
    g = [("SOCinit", "90", 1), ("Cn", "42", 1), ("Ichbalancing", "8", 1), ("Idchbalancing", "-8", 1),
         ("Tinit", "23", 1), ("Tamb", "23", 1), ("h_cell", "222", 1), ("w_cell", "211", 1),
         ("t_cell", "12", 1), ("t_plate", "1.5", 1), ("ns_paths", "4", 2), ("t_path", "0.8", 1),
         ("w_path", "2", 1), ("l_path", "222", 1)]
    g += [(f"DSOC{k}", v, 1) for k, v in enumerate(
        ["3.46", "-4.33", "0.5", "0.38", "4.63", "-0.77", "2.73", "-1.36"], 1)]
    g += [(f"Ccoef{k}", v, 1) for k, v in enumerate(
        ["1.033", "1.053", "0.953", "1.058", "0.926", "1.064", "0.956", "1.077"], 1)]
    g += [(f"Rcoef{k}", v, 1) for k, v in enumerate(
        ["0.93", "0.876", "1.029", "0.863", "0.85", "1.044", "0.878", "1.146"], 1)]
    chains = [("EBCT51_1", "2", "5/4096/0.0125", "2*5/4096/0.0125", "0.8", "0.1", "1")]
    chains += [(f"EBVT51_{k}", str(k + 2), "5/4096", "1*5/4096", "0.15", "0.0025", "1") for k in range(1, 9)]
    for name, seed, resol, a, a1, rho, rt in chains:
        g += [(f"seed__{name}", seed, 2), (f"resol__{name}", resol, 1), (f"a__{name}", a, 1),
              (f"a1__{name}", a1, 1), (f"rho__{name}", rho, 1), (f"rt__{name}", rt, 1)]
    return g


# Titles and units of the variables, from the meanings that the submodels' own
# descriptions give (the generated titles that are quoted as given are marked
# in the builder as given).
_ESS_MEANING = {
    "V2": ("potential at port 2", "V"), "I1": ("current at port 1", "A"),
    "dh": ("heat flow rate at port 3", "W"), "I": ("input current", "A"),
    "Icellref": ("reference cell current", "A"), "Q": ("capacity", "Ah"),
    "faradeff": ("faradic efficiency", ""), "ocv": ("open circuit voltage", "V"),
    "ocvc": ("charge open circuit voltage", "V"), "ocvd": ("discharge open circuit voltage", "V"),
    "ocveq": ("equilibrium open circuit voltage", "V"), "dUdT": ("entropic coefficient", "V/degC"),
    "Rohm": ("ohmic resistance", "Ohm"), "Rohmc": ("charge ohmic resistance", "Ohm"),
    "Rohmd": ("discharge ohmic resistance", "Ohm"), "Rct": ("charge transfer resistance", "Ohm"),
    "Cct": ("charge transfer capacitance", "F"), "dssr": ("diffusion steady-state resistance", "Ohm"),
    "dtc": ("diffusion time coefficient", "s"),
    "rwlp": ("diffusion impedance imaginary part at Warburg lowest pulsation", "Ohm"),
    "wlp": ("Warburg lowest pulsation", "rad/s"), "whp": ("Warburg highest pulsation", "rad/s"),
    "Rdiff": ("diffusion resistance", "Ohm"), "Cdiff": ("diffusion capacitance", "F"),
    "Phipos": ("heat released by positive decomposition", "W"),
    "Phineg": ("heat released by negative decomposition", "W"),
    "Phisei": ("heat released by SEI stabilization", "W"),
    "Phie": ("heat released by electrolyte decomposition", "W"),
    "Phivent": ("heat released by pressure change in the cell", "W"),
    "Phiec": ("heat released by self-discharge", "W"), "Itr": ("self-discharge current", "A"),
    "P": ("internal pressure", "barA"), "Pvent": ("venting pressure", "barA"),
    "Tvent": ("venting temperature", "K"), "Vvent": ("venting gas velocity", "m/s"),
    "M": ("venting Mach number", ""), "fracQtr": ("residual capacity fraction", ""),
    "dsohcvar": ("instantaneous capacity aging rate", "%/week"),
    "dsohrvar": ("instantaneous resistance aging rate", "%/week"),
    "ratioQ": ("capacity ratio", "%"), "ratioRohm": ("ohmic resistance ratio", "%"),
    "ratioRct": ("charge transfer resistance ratio", "%"),
    "ratioRdiff": ("diffusion resistance ratio", "%"),
    "Bcal": ("calendar aging pre-exponential factor", ""), "zcal": ("calendar aging time exponent", ""),
    "Eacal": ("calendar aging activation energy", "J/mol"),
    "BcycA": ("cycle aging Arrhenius mechanism pre-exponential factor", ""),
    "BcycSR": ("cycle aging side reaction pre-power factor", ""),
    "alphacycSR": ("cycle aging side reaction acceleration coefficient", ""),
    "betacycSR": ("cycle aging side reaction power exponent", ""),
    "zcycSR": ("cycle aging side reaction time exponent", ""),
    "dQlossvar": ("derivative of capacity loss", "%/s"), "drgainvar": ("derivative of resistance gain", "%/s"),
    "deltaUhyst": ("hysteresis voltage drop", "V"), "deltaUohm": ("ohmic resistance voltage drop", "V"),
    "deltaUct2": ("charge transfer voltage drop", "V"),
    "deltaUdifftotal": ("diffusion total voltage drop", "V"), "deltaUtotal": ("total voltage drop", "V"),
    "Phifaradeff": ("faradic loss", "W"), "PhidUdT": ("entropic heat flow rate", "W"),
    "Phihyst": ("hysteresis loss", "W"), "Phiohm": ("ohmic resistance loss", "W"),
    "Phict": ("charge transfer loss", "W"), "Phidiff": ("diffusion loss", "W"),
    "Phitr": ("thermal runaway heat flow rate", "W"), "imin": ("low current limit", "A"),
    "imax": ("high current limit", "A"), "umin": ("low voltage limit", "V"),
    "umax": ("high voltage limit", "V"), "powerRSelec": ("dissipated electrical power", "W"),
    "powerCelec": ("stored electrical power", "W"),
}
MEANINGS = {("ESSBATCA01", n): v for n, v in _ESS_MEANING.items()}
MEANINGS.update({
    ("ESCSDCDCI06", "I5"): ("current at port 5", "A"), ("ESCSDCDCI06", "I6"): ("current at port 6", "A"),
    ("ESCSDCDCI06", "dh4"): ("heat flow rate at port 4", "W"),
    ("ESCSDCDCI06", "I2"): ("current at port 2", "A"), ("ESCSDCDCI06", "I3"): ("current at port 3", "A"),
    ("ESCSDCDCI06", "Uin"): ("input voltage", "V"), ("ESCSDCDCI06", "Iin"): ("input current", "A"),
    ("ESCSDCDCI06", "Uout"): ("output voltage", "V"), ("ESCSDCDCI06", "Iout"): ("output current", "A"),
    ("ESCSDCDCI06", "Ku"): ("voltage elevation ratio", ""),
    ("ESCSDCDCI06", "actRSlosses"): ("activity of the losses", "J"),
    ("ESCSDCDCI06", "powerRSlosses"): ("power of the losses", "W"),
    ("EB3N01", "I1"): ("current at port 1", "A"), ("EB3N01", "V2"): ("duplicate of the potential at port 1", "V"),
    ("EB3N01", "V3"): ("duplicate of the potential at port 1", "V"),
    ("EB3N02", "I2"): ("current at port 2", "A"), ("EB3N02", "V1"): ("duplicate of the potential at port 2", "V"),
    ("EB3N02", "V3"): ("duplicate of the potential at port 2", "V"),
    ("EB3N03", "I3"): ("current at port 3", "A"), ("EB3N03", "V1"): ("duplicate of the potential at port 3", "V"),
    ("EB3N03", "V2"): ("duplicate of the potential at port 3", "V"),
    ("EB4N01", "I1"): ("current at port 1", "A"), ("EB4N01", "V2"): ("duplicate of the potential at port 1", "V"),
    ("EB4N01", "V3"): ("duplicate of the potential at port 1", "V"),
    ("EB4N01", "V4"): ("duplicate of the potential at port 1", "V"),
    ("EBZV01", "V1"): ("zero volt voltage", "V"), ("EBZC01", "I1"): ("zero current", "A"),
    ("EBVT01", "I3"): ("current at port 3", "A"), ("EBVT01", "I1"): ("current at port 1", "A"),
    ("EBVT01", "vsig"): ("voltage measure", ""), ("EBVT01", "U"): ("output voltage", "V"),
    ("EBVT01", "I"): ("output current", "A"),
    ("EBCT10", "V1"): ("duplicate of the potential at port 3", "V"),
    ("EBCT10", "I3"): ("duplicate of the current at port 1", "A"),
    ("EBAS03", "I2"): ("duplicate of the input current signal", "A"),
    ("EBAS03", "I1"): ("sign-reversed duplicate of the input current signal", "A"),
    ("EBAS03", "U"): ("output voltage", "V"), ("EBAS03", "I"): ("output current", "A"),
    ("EBPS03", "I1"): ("sign-reversed duplicate of the current at port 2", "A"),
    ("EBPS03", "I2"): ("current at port 2", "A"), ("EBPS03", "U"): ("output voltage", "V"),
    ("EBPS03", "P"): ("power", "W"),
    ("EBPOT1", "output"): ("signal output", ""), ("EBPOT1", "P"): ("power", "W"),
    ("EBPOT1", "Ppos"): ("positive power", "W"), ("EBPOT1", "Pneg"): ("negative power", "W"),
    ("EBPOT1", "En"): ("energy", "J"),
    ("THSD00", "mtot"): ("total mass", "kg"), ("THSD00", "se"): ("total stored energy", "J"),
    ("THC000", "se"): ("stored energy", "J"), ("THC000", "powerCmass"): ("net heat flow", "W"),
    ("THC000", "calcmass"): ("mass", "kg"), ("THC000", "x"): ("solid mass fraction", ""),
    ("THCD00", "dh1"): ("heat flow rate at port 1", "W"), ("THCD00", "dh2"): ("heat flow rate at port 2", "W"),
    ("THCD00", "lambda"): ("thermal conductivity", "W/m/degC"),
    ("THCD00", "lambda1"): ("thermal conductivity of the material at port 1", "W/m/degC"),
    ("THCD00", "lambda2"): ("thermal conductivity of the material at port 2", "W/m/degC"),
    ("THN02", "dh3"): ("heat flow rate at port 3", "W"),
    ("THTS1", "t1"): ("temperature at port 1", "degC"), ("THHF0", "dh1"): ("heat flow rate at port 1", "W"),
    ("THTS0", "dh1"): ("heat flow rate at port 1", "W"), ("THTS0", "outt"): ("output temperature signal", ""),
    ("SIGTRANS0", "transout"): ("transmitted signal", ""), ("SIGRECEI0", "output"): ("received signal", ""),
    ("SIGRAND0", "random"): ("random signal", ""), ("ZOH00", "output"): ("sampled signal", ""),
    ("ZOH00", "tnext"): ("next sample instant", "s"), ("QUAN0", "output"): ("quantized signal", ""),
    ("CONS00", "out"): ("constant signal", ""), ("SW00", "out1"): ("switch output", ""),
    ("UD00", "output"): ("duty cycle output", ""), ("SIGFXA01", "u"): ("output signal", ""),
    ("FXY0", "output"): ("f(x,y) output", ""), ("GENSUM1", "output"): ("output sum at port 1", ""),
    ("JUN3P", "output"): ("output from summing junction", ""), ("MUL00", "outp"): ("multiplied signal at port 2", ""),
    ("SPLT0", "out1"): ("duplicate of the input to the junction", ""),
    ("SPLT0", "out2"): ("duplicate of the input to the junction", ""),
    ("RSTAT", "cpu"): ("CPU time", "s"), ("RSTAT", "wallTime"): ("wall-clock time", "s"),
    ("RSTAT", "step"): ("current step size", "s"), ("RSTAT", "minh"): ("minimum step size", "s"),
    ("RSTAT", "maxh"): ("maximum step size", "s"),
    ("RSTAT", "minhprint"): ("minimum step size since the last print", "s"),
    ("RSTAT", "maxhprint"): ("maximum step size since the last print", "s"),
    ("RSTAT", "njacs"): ("number of Jacobian evaluations", ""),
    ("RSTAT", "nfes"): ("number of function evaluations", ""),
    ("RSTAT", "ndisc"): ("number of discontinuities", ""), ("RSTAT", "nsteps"): ("number of steps", ""),
    ("RSTAT", "fetime"): ("time spent in function evaluations", "s"),
    ("RSTAT", "stime"): ("time spent in the solver", "s"),
    ("RSTAT", "nadams"): ("number of Adams steps", ""), ("RSTAT", "nbdf"): ("number of BDF steps", ""),
    ("RSTAT", "adams"): ("number of Adams steps of order", ""),
    ("RSTAT", "bdf"): ("number of BDF steps of order", ""),
})
for _t, _n in [("THGCV2", "dh1"), ("THGCV0", "dh1")]:
    MEANINGS[(_t, _n)] = ("heat flow rate at port 1", "W")
MEANINGS[("THGCV2", "dh2")] = ("heat flow rate at port 2", "W")
for _t in ("THGCV2", "THGCV0"):
    MEANINGS.update({(_t, "Re"): ("Reynolds number", ""), (_t, "Pr"): ("Prandtl number", ""),
                     (_t, "Gr"): ("Grashof number", ""), (_t, "NuFree"): ("Nusselt number for free convection", ""),
                     (_t, "NuForced"): ("Nusselt number for forced convection", ""),
                     (_t, "hconv"): ("convective exchange coefficient fluid/wall", "W/m**2/degC")})
