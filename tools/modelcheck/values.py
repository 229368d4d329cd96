"""Value templates of the parameter records, per type, with their sources.

A template entry is (value, source). The value may hold the substitutions
{k} (instance number), {chain} (the measurement chain of a random, quantiser or
sample-and-hold block), {seed_off} (the seed offset of a random block's role in
its chain). A template list may be replaced for some instances (OVERRIDES).
Sources are "given" (the value is stated) or "chosen, because ...".
"""

G = "given"


def C(why):
    return "chosen, " + why


ZERO_E = "0.00000000000000e+00"

# --- Battery cell ---------------------------------------------------------
ESS_RP = [
    ("3.6", C("a mid-range cell voltage; read only by input voltage initialisation 2, which is off")),
    ("Ccoef{k}*Cn", G),
    ("5", C("hysteresis width of a lithium-ion cell; hysteresis is off")),
    ("25", C("reference temperature of the data; entropic modelling 3 does not read it")),
    ("2.57e+05", C("typical positive-decomposition heat (thermal runaway is off)")),
    ("1.714e+06", C("typical negative-decomposition heat (thermal runaway is off)")),
    ("2.57e+05", C("typical SEI-stabilisation heat (thermal runaway is off)")),
    ("1.55e+05", C("typical electrolyte-decomposition heat (thermal runaway is off)")),
    ("6.667e+13", C("typical frequency factor (thermal runaway is off)")),
    ("2.5e+13", C("typical frequency factor (thermal runaway is off)")),
    ("1.667e+15", C("typical frequency factor (thermal runaway is off)")),
    ("5.14e+25", C("typical frequency factor (thermal runaway is off)")),
    ("1e+05", C("typical self-discharge frequency factor (thermal runaway is off)")),
    ("2.24e-19", C("activation energy per molecule, about 1.4 eV (thermal runaway is off)")),
    ("2.24e-19", C("activation energy per molecule (thermal runaway is off)")),
    ("2.24e-19", C("activation energy per molecule (thermal runaway is off)")),
    ("4.54e-19", C("activation energy per molecule (thermal runaway is off)")),
    ("1.64e-19", C("activation energy per molecule, about 1 eV (thermal runaway is off)")),
    ("1", C("first-order reaction (thermal runaway is off)")),
    ("1", C("first-order reaction (thermal runaway is off)")),
    ("1", C("first-order reaction (thermal runaway is off)")),
    ("1", C("first-order reaction (thermal runaway is off)")),
    ("0.32", C("positive active mass of a 42 Ah cell (thermal runaway is off)")),
    ("0.2", C("negative active mass of a 42 Ah cell (thermal runaway is off)")),
    ("0.033", C("reference SEI thickness coefficient (thermal runaway is off)")),
    ("0.14", C("electrolyte mass of a 42 Ah cell (thermal runaway is off)")),
    ("1.5", C("gas per reacting mass (thermal runaway is off)")),
    ("1.5", C("gas per reacting mass (thermal runaway is off)")),
    ("1.5", C("gas per reacting mass (thermal runaway is off)")),
    ("3", C("gas per reacting mass (thermal runaway is off)")),
    ("1.01325", C("atmospheric pressure [barA]")),
    ("1.01325", C("internal pressure before gas release [barA]")),
    ("10", C("vent burst pressure [barA] (thermal runaway is off)")),
    ("1e-05", C("cell headspace volume [m3] (thermal runaway is off)")),
    ("3e-05", C("vent area [m2] (thermal runaway is off)")),
    ("0.03", C("formed gas molar mass [kg/mol] (thermal runaway is off)")),
    ("1.3", C("formed gas heat capacity ratio (thermal runaway is off)")),
    ("0.5", C("residual capacity fraction (thermal runaway is off)")),
    ("0.04", C("decomposition advancement before runaway, in ]0, 1] (thermal runaway is off)")),
    ("60", C("current filtering time constant [s] (ageing is off)")),
    ("100", C("static capacity state of health [%] of a new cell (ageing is off)")),
    ("100", C("static resistance state of health [%] of a new cell (ageing is off)")),
    ("80", C("usual end-of-life capacity ratio [%] (ageing is off)")),
    ("200", C("usual end-of-life resistance ratio [%] (ageing is off)")),
    ("200", C("usual end-of-life resistance ratio [%] (ageing is off)")),
    ("200", C("usual end-of-life resistance ratio [%] (ageing is off)")),
    ("0.05", C("minimum C-rate for full cycle ageing [1/h] (ageing is off)")),
    ("31500", C("cycle ageing activation energy [J/mol] (ageing is off)")),
    ("152.5", C("cycle ageing acceleration coefficient (ageing is off)")),
    ("0.55", C("cycle ageing time exponent (ageing is off)")),
    ("1", C("resistance ageing coefficient (ageing is off)")),
    ("0.5", C("resistance ageing exponent (ageing is off)")),
    ("1", C("resistance ageing coefficient (ageing is off)")),
    ("0.5", C("resistance ageing exponent (ageing is off)")),
    ("42", C("resized capacity equal to the nominal 42 Ah (resizing is off)")),
    ("0.01", C("voltage filter time constant [s], as short as the power source's")),
    ("1", C("filtering capacitance [F]; filtering method 1 does not read it")),
    ("300", C("maximum extrapolation temperature [degC] (thermal runaway is off)")),
    ("0.5", C("minimum current for the charge/discharge transition [A]")),
    ("0", C("lowest state of charge [%] (operating range not checked)")),
    ("100", C("highest state of charge [%] (operating range not checked)")),
    ("-30", C("lowest cell temperature [degC] (operating range not checked)")),
    ("60", C("highest cell temperature [degC] (operating range not checked)")),
    ("1e-06", C("minimum admissible resistance [Ohm], below any cell resistance")),
    ("0.001", C("minimum admissible capacitance [F], below any cell capacitance")),
    ("0.001", C("minimum capacity loss [%] (ageing is off)")),
]
ESS_IP = [
    ("1", C("no resizing")),
    ("1", C("no faradic-efficiency characteristic (efficiency 1)")),
    ("3", C("entropic coefficient from the two-axis OCV table that the cells name")),
    ("1", C("no hysteresis: the model's cells have no hysteresis state")),
    ("1", C("single ohmic resistance")),
    ("2", C("charge-transfer resistance without capacitance: the model's cells have no branch state")),
    ("2", G), ("1", G),
    ("1", C("heat from the voltage drops")),
    ("1", C("no thermal runaway: the model's cells have no runaway states")),
    ("1", C("no ageing: the model's cells have no ageing states")),
    ("3", C("influence on capacity and resistances (ageing is off)")),
    ("1", C("linear capacity ageing (ageing is off)")),
    ("1", C("linear resistance ageing (ageing is off)")),
    ("1", C("no current filtering")),
    ("1", C("no resistance ageing modelling")),
    ("1", C("no side reaction")),
    ("1", C("operating range not checked")),
    ("1", C("limits on the input current")),
    ("1", C("filter by time constant")),
    ("1", C("transition by the sign of the current")),
    ("1", C("initial voltage from the open-circuit voltage, which replaces the 1e4 initial value")),
    ("1", C("linear interpolation")),
    ("1", C("default out-of-range mode")),
    ("1", C("default out-of-range mode")),
    ("1", C("no events at the knots of the open-circuit-voltage tables: a kink of a linear interpolation "
            "needs none")),
    ("1", C("default cubic out-of-range mode")),
]
OCV_LAW = "3.21+1.5e-3*soc+9e-6*sinh((soc-55)/4.7)"
ESS_TP = [
    ("0.98", C("faradic efficiency as a number text (characteristic not used)")),
    (OCV_LAW, G),
    (OCV_LAW + "+0.005", C("charge OCV law beside the given OCV law (hysteresis off)")),
    (OCV_LAW + "-0.005", C("discharge OCV law beside the given OCV law (hysteresis off)")),
    ("$ZEL/libess/data/NMCCHE40/OCV.data", G),
    (OCV_LAW + "+0.005+0*Temp", C("charge OCV of (soc, Temp) (hysteresis off)")),
    (OCV_LAW + "-0.005+0*Temp", C("discharge OCV of (soc, Temp) (hysteresis off)")),
    ("1e-4*(soc-50)/50", C("small entropic coefficient law [V/degC] (entropic modelling 3 does not read it)")),
    ("Rcoef{k}*0.4*(5.038e-03-1.779e-05*soc-1.763e-04*temp+4.127e-07*soc*temp+1.996e-06*temp^2)", G),
    ("0.0012", C("charge ohmic resistance [Ohm] (single resistance in use)")),
    ("0.0012", C("discharge ohmic resistance [Ohm] (single resistance in use)")),
    ("Rcoef{k}*0.3*(5.038e-03-1.779e-05*soc-1.763e-04*temp+4.127e-07*soc*temp+1.996e-06*temp^2)",
     C("charge-transfer resistance law of the same shape as the given ohmic law")),
    ("2000+10*soc", C("charge-transfer capacitance law [F] (no branch capacitance in use)")),
    ("0.0008+0*soc", C("diffusion steady-state resistance law (diffusion 4 not used)")),
    ("100+0*soc", C("diffusion time coefficient law (diffusion 4 not used)")),
    ("0.0005+0*soc", C("Warburg imaginary part law (diffusion 3 not used)")),
    ("0.01+0*soc", C("Warburg lowest pulsation law (diffusion 3 not used)")),
    ("6444.4444444444", C("Warburg highest pulsation [rad/s], about 1 kHz, as a number text "
                          "(diffusion 3 not used)")),
    ("Rcoef{k}*0.3*(5.038e-03-1.779e-05*soc-1.763e-04*temp+4.127e-07*soc*temp+1.996e-06*temp^2)",
     C("diffusion resistance law of the same shape as the given ohmic law")),
    ("30000+100*soc", C("diffusion capacitance law [F], a time constant of about a minute")),
    ("100", C("capacity ratio (ageing off)")),
    ("100", C("ohmic resistance ratio (ageing off)")),
    ("100", C("charge-transfer resistance ratio (ageing off)")),
    ("100", C("diffusion resistance ratio (ageing off)")),
    ("0", C("capacity ageing rate (ageing off)")),
    ("0", C("resistance ageing rate (ageing off)")),
    ("$ZEL/libess/data/LFPC2v3/aging/Bcyc.data", G),
    ("$ZEL/libess/data/LFPC2v3/aging/Bcal.data", G),
    ("$ZEL/libess/data/LFPC2v3/aging/Eacal.data", G),
    ("$ZEL/libess/data/LFPC2v3/aging/zcal.data", G),
    ("$ZEL/libess/data/NiRichNMCCHE/aging/BcycSR.data", G),
    ("$ZEL/libess/data/NiRichNMCCHE/aging/alphacycSR.data", G),
    ("$ZEL/libess/data/NiRichNMCCHE/aging/betacycSR.data", G),
    ("$ZEL/libess/data/NiRichNMCCHE/aging/zcycSR.data", G),
    ("-300", C("low current limit [A] (range not checked)")),
    ("300", C("high current limit [A] (range not checked)")),
    ("-1e30", C("no low voltage limit (range not checked)")),
    ("1e30", C("no high voltage limit (range not checked)")),
]

# --- Thermal ----------------------------------------------------------------
AL_RHO = "2702*(1+0*(T-27)+0*(T-27)^2)"
AL_CP = "903*(1+6.893e-4*(T-27)-1.694e-7*(T-27)^2)"
AL_K = "238*(1+6.847e-6*(T-27)-3.383e-7*(T-27)^2)"
SOLIDS = {
    1: ("3", "2", ("2702", "903", "238"), (AL_RHO, AL_CP, AL_K), "aluminum"),
    2: ("4", "1", ("1663", "1300", "1.1"), ("1663+0*T", "1300+0*T", "1.1+0*T"), "cell"),
    3: ("5", "1", ("1047", "4187", "0.464"), ("1047+0*T", "4187+0*T", "0.464+0*T"), "coolant"),
}


def thsd00(k):
    idx, mdef, (rho, cp, lam), laws, name = SOLIDS[k]
    gs = G if k > 1 else C("the predefined aluminium's reference values (not read for material 2)")
    rp = [("-100", G), ("660", G), (rho, gs), (cp, gs), (lam, gs)] + [
        ("0", C("spline end slopes, read only by definition type 3"))] * 6
    ip = [(idx, G), (mdef, G), ("1", G if k > 1 else C("constant values (not read for material 2)")),
          ("1", C("linear splines")), ("1", C("default out-of-range mode")),
          ("1", C("default boundary conditions")), ("1", C("default out-of-range mode"))]
    lsrc = G if k == 1 else C("constant laws matching the constant values (not read by definition type 1)")
    tp = [("$ZEL/libth/data/pure_aluminum.data", C("the aluminium data file name, a table of the model"))] + [
        (law, lsrc) for law in laws] + [(name, G)]
    return rp, ip, tp


CELL_MASSES = {1, 3, 4, 6, 7, 9, 10, 12}


def thc000(k):
    if k in CELL_MASSES:
        vol, solid = ("(h_cell*w_cell*t_cell)/1.00000000000000e+09", G), "4"
    elif k == 13:
        # The coolant has a given mass: one cell's volume of coolant at its density.
        rp = [("(h_cell*w_cell*t_cell)/1.00000000000000e+09*1047",
               C("coolant mass [kg]: one cell's volume (0.56 l) at the coolant density 1047 kg/m3, "
                 "so that the coolant's time constant is minutes, not seconds")),
              ("0.000562104", C("one cell's volume [m3]; not read, the mass is given")),
              ("0", C("no stored-energy output"))]
        return rp, [("5", G), ("1", G), ("1", G)], []
    else:
        vol, solid = ("(t_plate*h_cell*w_cell)/1.00000000000000e+09", G), "3"
    rp = [("1", C("mass [kg]; the volume is given instead")), vol, ("0", C("no stored-energy output"))]
    ip = [(solid, G), ("1", G), ("2", C("volume given, as the volume expressions say"))]
    return rp, ip, []


def thcd00(k):
    rp = [("2*h_cell*w_cell", G), ("1", C("unused by setting 1")), ("1", C("unused by setting 1")),
          ("500", C("contact conductance [W/m2/K] of a cell pressed on a plate")),
          ("0", C("unused by setting 1")), ("1", C("unused by setting 1")), ("1", C("unused by setting 1")),
          ("2", C("unused by setting 1")), ("1", C("unused by setting 1")), ("1", C("unused by setting 1")),
          ("9", C("unused by setting 1")), ("8", C("unused by setting 1")), ("6.5", C("unused by setting 1"))]
    ip = [("1", G), ("3", C("a registered solid, unused by setting 1")),
          ("4", C("a registered solid, unused by setting 1")), ("3", C("a registered solid, unused by setting 1"))]
    return rp, ip, []


NU = [("0.59*(Gr*Pr)^(1/4)", C("laminar free-convection correlation (type 3 does not read it)")),
      ("0.1*(Gr*Pr)^(1/3)", C("turbulent free-convection correlation (type 3 does not read it)")),
      ("0.664*Re^(0.5)*Pr^(1/3)", G),
      ("0.037*Re^(0.8)*Pr^(1/3)", C("turbulent forced-convection correlation (type 3 does not read it)"))]


def thgcv2(k):
    rp = [("ns_paths*(2*(w_path+t_path))*l_path", G), ("4*(w_path*t_path)/(2*(w_path+t_path))/2", G),
          ("90", C("vertical plate")), ("ns_paths*(2*(w_path+t_path))", G), ("l_path", G),
          ("10", C("unused radius")), ("1.01325", C("atmospheric pressure [barA]")),
          ("50", C("relative humidity [%]")), ("1047", C("coolant density [kg/m3]")),
          ("4187", C("coolant specific heat [J/kg/K]")), ("1", C("coolant viscosity [cP]")),
          ("0.6", C("coolant conductivity [W/m/K]")), ("0.0002", C("coolant expansion coefficient [1/K]")),
          ("500", C("forced liquid convection coefficient [W/m2/K] in the cooling paths")),
          ("0.5", C("coolant velocity [m/s], unused by type 3")),
          ("1e+08", C("usual Rayleigh transition")), ("1e+09", C("usual Rayleigh transition")),
          ("2300", C("usual Reynolds transition")), ("10000", C("usual Reynolds transition")),
          ("1", C("no gain on the exchange"))]
    ip = [("3", G), ("2", C("constant fluid properties"))]
    return rp, ip, NU


def thgcv0(k):
    rp = [("(0.3*0.4/18)/1.00000000000000e-06", C("exchange area of the coolant with ambient, m2 written in mm2")),
          ("h_cell", C("characteristic length of the module side [mm]")),
          ("90", C("vertical wall")), ("w_cell", C("module side width [mm]")),
          ("h_cell", C("module side length [mm]")), ("10", C("unused radius")),
          ("Tamb", G), ("1.01325", C("atmospheric pressure [barA]")), ("50", C("relative humidity [%]")),
          ("1.2", C("air density [kg/m3]")), ("1006", C("air specific heat [J/kg/K]")),
          ("0.0181", C("air viscosity [cP]")), ("0.0257", C("air conductivity [W/m/K]")),
          ("0.00343", C("air expansion coefficient [1/K]")),
          ("0", C("still air, unused by type 3")),
          ("1000", C("the coolant loop's exchanger to ambient [W/m2/K]: about 7 W/K, so that the "
                     "module's few watts of losses warm it by about a kelvin")),
          ("1e+08", C("usual Rayleigh transition")), ("1e+09", C("usual Rayleigh transition")),
          ("2300", C("usual Reynolds transition")), ("10000", C("usual Reynolds transition")),
          ("1", C("no gain on the exchange"))]
    ip = [("3", G), ("1", G)]
    return rp, ip, NU


def thts0(k):
    return [("0", G), ("1", G)], [], []


# --- Signals ------------------------------------------------------------------
def chain_of(t, k):
    """Measurement chain of a random, quantiser or sample-and-hold block, and the role
    of a random block in it (1 offset, 2 noise, 3 gain error)."""
    if t == "SIGRAND0":
        m, r = (1, k) if k <= 3 else ((k + 2) // 3, (k + 2) % 3 + 1)
    else:
        m, r = k, 0
    return ("EBCT51_1" if m == 1 else f"EBVT51_{m - 1}"), r


def sigrand0(k):
    chain, role = chain_of("SIGRAND0", k)
    if role == 1:
        rp = [(f"-a__{chain}", G), (f"a__{chain}", G), ("0", C("unused by the uniform law")),
              ("1", C("unused by the uniform law")), ("1e+30", G)]
        ip = [("1", G), (f"seed__{chain}", G)]
    elif role == 2:
        rp = [("-1", C("unused by the Gaussian law")), ("1", C("unused by the Gaussian law")),
              ("0", C("zero-mean noise")), (f"rho__{chain}^2", G), (f"rt__{chain}", G)]
        ip = [("2", G), (f"seed__{chain}", G)]
    else:
        rp = [(f"-a1__{chain}/100", G), (f"a1__{chain}/100", G), ("0", C("unused by the uniform law")),
              ("1", C("unused by the uniform law")), ("1e+30", G)]
        ip = [("1", G), (f"seed__{chain}+1000", G)]
    return rp, ip, []


def quan0(k):
    return [(f"resol__{chain_of('QUAN0', k)[0]}", G)], [], []


def zoh00(k):
    return [(f"rt__{chain_of('ZOH00', k)[0]}", G), ("0", C("no sampling offset"))], [], []


def cons00(k):
    return [("1", C("unit gain of the load path" if k == 1 else "nominal unit gain of the chain"))], [], []


def sw00(k):
    if k == 1:
        return [("0.5", C("halfway between the duty-cycle levels 0 and 1")),
                ("0", C("reset trigger low while the duty cycle is 0")),
                ("1", C("trigger high while the duty cycle is 1"))], [], []
    if k <= 9:
        return [("0.5", C("a command of +1 asks for charge balancing")), ("0", C("no balancing current")),
                ("Ichbalancing", G)], [], []
    return [("-0.5", C("a command of -1 asks for discharge balancing")),
            ("Idchbalancing", G if k == 10 else C("the discharge balancing current, as for switch 10")),
            ("0", C("no balancing current"))], [], []


def rin00(k):
    return ([("1", G), ("10", G), ("-10", G)], [("1", G), ("4", G), ("1", G)], [])


def ud00(k):
    def stages(st):
        out = []
        for s, e, d, why in st:
            out += [(s, why), (e, why), (d, why)]
        while len(out) < 24:
            out.append(("0", C("unused stage")))
        return out
    if k == 1:
        rp = [("0", C("the load profile starts at once"))] + stages([
            ("1", "1", "10*60", C("integrate time for the 600 s power profile")),
            ("0", "0", "5/18", C("a low level of about a quarter second resets the profile's time base"))])
        ip = [("2", C("two stages")), ("2", C("repeat the power profile"))]
    else:
        why = C("charge-current enable profile after the power profile")
        # Profile 3 ramps down over about two minutes; profile 4 rests far past any run's end.
        down = ("(8*18)*0.935", C("a ramp down of about two minutes (134.64 s)")) if k == 3 else ("1*60", why)
        # Every profile ends in a rest past the default experiment's 2500 s, so that no run of it
        # reaches a stage that is not defined.
        rest = ("9200*2+1200", C("a final rest (19600 s) that outlasts the 2500 s run"))
        rp = [("10*60", why)] + stages([("0", "1", "1*60", why), ("1", "1", "20*60", why),
                                        ("1", "0") + down, ("0", "0") + rest])
        ip = [("4", C("four stages")), ("1", C("not cyclic"))]
    return rp, ip, []


def gensum1(k):
    return [], [("1", G)], [("++", G)]


def fxy0(k):
    return [], [("1", C("the function value")), ("2", C("discontinuity handling on, as sign() needs"))], \
        [("1+sign(x,y)", G)]


def sigfxa01(k):
    ip = [(v, G) for v in ("1", "3", "2", "1", "1", "2", "1", "1", "1", "1")]
    return [("0", G), ("0", G)], ip, [("Morvellan.data_WXRLAD17/module_power_WXRLAD17_23degC.data", G)]


def sigtrans(k):
    digit = ("10", C("icon digit of pair 10, its instance number")) if k == 10 else ("1", C("icon digit only"))
    return [], [("1", C("icon label only")), digit], []


# --- Electrical -------------------------------------------------------------
def ebvt01(k):
    return [("0", C("no offset")), ("1", C("unit gain"))], [("1", C("positive pin at port 3"))], []


def ebct10(k):
    return [("0", G), ("1", G)], [("1", G)], []


def ebps03(k):
    return [("10*100", G), ("-1000", G), ("1/100", G)], [], []


def ebpot1(k):
    return [(v, G) for v in ("0", "1", "0", "1", "0", "1")], [("4", G), ("1", G)], []


LOSS_LAW = "Iout*Iout*0.116+0.0005*10000*fabs(Uout)/400*fabs(Iout)/20"


def escsdcdci06(k):
    return ([("0.75", G), ("0.1", G)],
            [("1", G), ("1", C("linear interpolation")), ("1", C("default out-of-range mode")),
             ("2", C("discontinuity handling on")), ("1", C("default cubic mode"))],
            [(LOSS_LAW, G)])


def essbatca01(k):
    return ESS_RP, ESS_IP, ESS_TP


TEMPLATES = {
    "THSD00": thsd00, "THC000": thc000, "THCD00": thcd00, "THGCV2": thgcv2, "THGCV0": thgcv0,
    "THTS0": thts0, "SIGRAND0": sigrand0, "QUAN0": quan0, "ZOH00": zoh00, "CONS00": cons00,
    "SW00": sw00, "RIN00": rin00, "UD00": ud00, "GENSUM1": gensum1, "FXY0": fxy0,
    "SIGFXA01": sigfxa01, "SIGTRANS0": sigtrans, "SIGRECEI0": sigtrans, "EBVT01": ebvt01,
    "EBCT10": ebct10, "EBPS03": ebps03, "EBPOT1": ebpot1, "ESCSDCDCI06": escsdcdci06,
    "ESSBATCA01": essbatca01,
}

# Initial values by (type, variable): value and source.
INITIAL = {
    ("THTS1", "t1"): ("2.00000000000000e+01", G),
    ("THC000", "t1"): ("Tinit", G),
    ("ESSBATCA01", "soc"): ("SOCinit+DSOC{k}", G),
    ("ESSBATCA01", "U"): ("1.00000000000000e+04", G),
    ("ESSBATCA01", "deltaUdiff"): (ZERO_E, C("a cell at rest has no diffusion drop")),
    ("RIN00", "output"): (ZERO_E, C("the profile's time base starts at 0")),
    ("EBPS03", "I"): (ZERO_E, C("the power source starts without current")),
    ("EBPOT1", "Enpos"): (ZERO_E, C("no energy counted at the start")),
    ("EBPOT1", "Enneg"): (ZERO_E, C("no energy counted at the start")),
}


def value_of(t, i, kind, position, var):
    """Value string and source of one parameter record."""
    if kind == 5:
        return ZERO_E, G
    if kind == 3:
        if var[0] == "THTS1":
            return INITIAL[("THTS1", "t1")]
        return ZERO_E, G
    if kind == 4:
        v, s = INITIAL[(var[0], var[2])]
        return v.format(k=i), s
    rp, ip, tp = TEMPLATES[t](i)
    v, s = {1: rp, 0: ip, 2: tp}[kind][position - 1]
    return v.format(k=i), s


def templates():
    """The per-type templates, one row per (type, array, position), with the
    per-instance values where they differ from instance 1."""
    import modeldata as md
    import value_names
    rows = []
    for t, fn in TEMPLATES.items():
        n = md.INSTANCE_COUNTS[t]
        for arr, idx in (("rp", 0), ("ip", 1), ("tp", 2)):
            base = fn(1)[idx]
            for p, (v, s) in enumerate(base, 1):
                name, desc, unit = value_names.entry(t, arr, p) or ("", "", "")
                row = {"type": t, "array": arr, "position": p, "name": name, "description": desc}
                if unit:
                    row["unit"] = unit
                row.update({"template": v, "source": s})
                over = {}
                for k in range(2, n + 1):
                    vk, sk = fn(k)[idx][p - 1]
                    if (vk, sk) != (v, s) and not (vk == v and "{k}" in v):
                        over[str(k)] = {"template": vk, "source": sk}
                if over:
                    row["instances"] = over
                rows.append(row)
    return rows
