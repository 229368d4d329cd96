"""Short name, meaning and unit of each parameter of each submodel type, per
array (rp, ip, tp) in parameter order, as (name, description, unit).

The names become the exported parameter names TYPE_n.<name>; they are
identifiers (letters, digits, underscore) unique within a type. A unit is a
name of data/units/ZEL.units, or "" for a dimensionless value, a setting, a
text, or a unit that file does not define (the description then states it).
"""

_ESS_RP = [
    ("Uinit", "input voltage at start, used by input voltage initialization 2", "V"),
    ("Qcell", "cell capacity", "Ah"),
    ("socHystWidth", "state of charge variation for full charge/discharge open circuit voltage transition "
     "(hysteresis width)", "%"),
    ("Tref", "reference temperature for open circuit voltage", "degC"),
    ("Hpos", "heat of the positive decomposition per reacting mass", "J/kg"),
    ("Hneg", "heat of the negative decomposition per reacting mass", "J/kg"),
    ("Hsei", "heat of the SEI decomposition per reacting mass", "J/kg"),
    ("Helec", "heat of the electrolyte decomposition per reacting mass", "J/kg"),
    ("Apos", "frequency factor of the positive decomposition [1/s]", ""),
    ("Aneg", "frequency factor of the negative decomposition [1/s]", ""),
    ("Asei", "frequency factor of the SEI stabilization [1/s]", ""),
    ("Aelec", "frequency factor of the electrolyte decomposition [1/s]", ""),
    ("Atr", "self-discharge frequency factor", ""),
    ("Eapos", "activation energy of the positive reaction (per molecule)", "J"),
    ("Eaneg", "activation energy of the negative reaction (per molecule)", "J"),
    ("Easei", "activation energy of the SEI reaction (per molecule)", "J"),
    ("Eaelec", "activation energy of the electrolyte reaction (per molecule)", "J"),
    ("Eatr", "activation energy of the self-discharge reaction (per molecule)", "J"),
    ("npos_order", "reaction order of the positive reaction", ""),
    ("nneg_order", "reaction order of the negative reaction", ""),
    ("nsei_order", "reaction order of the SEI reaction", ""),
    ("nelec_order", "reaction order of the electrolyte reaction", ""),
    ("mpos", "positive active material mass", "kg"),
    ("mneg", "negative active material mass", "kg"),
    ("zsei0", "reference SEI thickness coefficient", ""),
    ("melec", "electrolyte mass", "kg"),
    ("gpos", "gas amount released per reacting mass by the positive reaction [mol/kg]", ""),
    ("gneg", "gas amount released per reacting mass by the negative reaction [mol/kg]", ""),
    ("gsei", "gas amount released per reacting mass by the SEI reaction [mol/kg]", ""),
    ("gelec", "gas amount released per reacting mass by the electrolyte reaction [mol/kg]", ""),
    ("Pamb", "ambient pressure", "barA"),
    ("Pint0", "internal pressure before gas release", "barA"),
    ("Pburst", "vent burst pressure", "barA"),
    ("Vhead", "cell headspace volume", "m**3"),
    ("Avent", "vent area", "m**2"),
    ("Mgas", "formed gas molar mass", "kg/mol"),
    ("gamma", "formed gas heat capacity ratio", ""),
    ("fracQtrPos", "residual capacity fraction after positive decomposition", ""),
    ("xposTr", "positive electrode decomposition reaction advancement before thermal runaway", ""),
    ("tauIfilt", "current filtering time constant", "s"),
    ("sohcStatic", "static capacity state of health", "%"),
    ("sohrStatic", "static resistance state of health", "%"),
    ("eolQ", "end of life capacity ratio", "%"),
    ("eolRohm", "end of life ohmic resistance ratio", "%"),
    ("eolRct", "end of life charge transfer resistance ratio", "%"),
    ("eolRdiff", "end of life diffusion resistance ratio", "%"),
    ("CrateMin", "minimum C-rate for full cycle aging [1/h]", ""),
    ("EacycA", "cycle aging Arrhenius mechanism activation energy", "J/mol"),
    ("alphacycA", "cycle aging Arrhenius mechanism acceleration coefficient [J h/mol]", ""),
    ("zcycA", "cycle aging Arrhenius mechanism time exponent", ""),
    ("kRcal", "resistance calendar aging coefficient", ""),
    ("zRcal", "resistance calendar aging exponent", ""),
    ("kRcyc", "resistance cycle aging coefficient", ""),
    ("zRcyc", "resistance cycle aging exponent", ""),
    ("Qresized", "resized cell capacity", "Ah"),
    ("tauU", "voltage filtering time constant", "s"),
    ("Cfilt", "filtering capacitance", "F"),
    ("TmaxExtrap", "maximum temperature for extrapolation", "degC"),
    ("Imin", "minimum current for full charge/discharge transition", "A"),
    ("socLow", "low state of charge limit", "%"),
    ("socHigh", "high state of charge limit", "%"),
    ("Tlow", "low temperature limit", "degC"),
    ("Thigh", "high temperature limit", "degC"),
    ("Rmin", "minimum admissible resistance", "Ohm"),
    ("Cmin", "minimum admissible capacitance", "F"),
    ("QlossMin", "minimum capacity loss for aging calculation", "%"),
]

_ESS_IP = [
    ("resizing", "enable resizing: 1 no, 2 yes"),
    ("faradeffModel", "faradic efficiency modeling: 1 none, 2 characteristic"),
    ("entropicModel", "entropic coefficient modeling: 1 none, 2 characteristic of soc with a reference "
     "temperature, 3 from the open-circuit-voltage data of soc and Temp"),
    ("hystModel", "hysteresis modeling: 1 none, 2 charge and discharge curves"),
    ("RohmModel", "charge/discharge ohmic resistance modeling: 1 single resistance, 2 charge and discharge "
     "resistances"),
    ("ctModel", "charge transfer modeling: 1 none, 2 resistance, 3 resistance parallel to a capacitance"),
    ("diffModel", "diffusion modeling: 1 none, 2 N explicit RC pairs, 3 Warburg, 4 simplified Warburg"),
    ("Ndiff", "number of diffusion lumped states N"),
    ("heatFlowCalc", "heat flow calculation: 1 from the voltage drops times the current, 2 from the branch "
     "resistances"),
    ("runawayModel", "thermal runaway modeling: 1 no, 2 yes"),
    ("agingModel", "aging modeling: 1 none, 2 static state of health, 3 state-of-health rates, 4 dynamic "
     "calendar and cycle ageing"),
    ("agingInfluence", "aging influence: 1 capacity only, 2 resistances only, 3 both"),
    ("capAgingSOHc", "capacity aging with SOHc: 1 linear to the end of life ratio, 2 characteristic of sohc"),
    ("resAgingSOHr", "resistance aging with SOHr: 1 linear to the end of life ratios, 2 characteristics of sohr"),
    ("IfiltAging", "current filtering for aging computation: 1 no, 2 first-order filter"),
    ("resAgingModel", "resistance aging modeling: 1 no, 2 yes"),
    ("sideReaction", "cycle aging side reaction modeling: 1 no, 2 yes"),
    ("checkRange", "check operating range: 1 no, 2 warn, 3 stop"),
    ("rangeScope", "scope of operating range limits: 1 input current, 2 input current divided by the resize "
     "factor"),
    ("filterMethod", "filtering method: 1 voltage filtering time constant, 2 filtering capacitance"),
    ("transitionType", "charge/discharge transition type: 1 by the sign of the current, 2 smooth transition "
     "weight"),
    ("Uinit_method", "input voltage initialization: 1 from the open-circuit voltage, 2 from Uinit"),
    ("interpType", "interpolation type: 1 linear, 2 cubic"),
    ("ocvOutOfRange", "open circuit voltage linear data out of range mode with respect to state of charge"),
    ("linOutOfRange", "other datafile linear data out of range mode"),
    ("discontinuity", "discontinuity handling"),
    ("cubicOutOfRange", "cubic data out of range mode"),
]

# With diffusion modeling 2 and N = 1: one diffusion resistance and one capacitance.
# Each name is the characteristic's output name with "_data" appended ("filename or
# expression" texts), apart from the output variables of the same names.
_ESS_TP = [(n + "_data", d) for n, d in [
    ("faradeff", "faradic efficiency of (soc, Temp, I)"),
    ("ocv", "open circuit voltage of soc"),
    ("ocvc", "charge open circuit voltage of soc"),
    ("ocvd", "discharge open circuit voltage of soc"),
    ("ocvT", "open circuit voltage of (soc, Temp)"),
    ("ocvcT", "charge open circuit voltage of (soc, Temp)"),
    ("ocvdT", "discharge open circuit voltage of (soc, Temp)"),
    ("dUdT", "entropic coefficient of soc"),
    ("Rohm", "ohmic resistance"),
    ("Rohmc", "charge ohmic resistance"),
    ("Rohmd", "discharge ohmic resistance"),
    ("Rct", "charge transfer resistance"),
    ("Cct", "charge transfer capacitance"),
    ("dssr", "diffusion steady-state resistance"),
    ("dtc", "diffusion time coefficient"),
    ("rwlp", "diffusion impedance imaginary part at Warburg lowest pulsation"),
    ("wlp", "Warburg lowest pulsation"),
    ("whp", "Warburg highest pulsation"),
    ("Rdiff_1", "diffusion resistance 1"),
    ("Cdiff_1", "diffusion capacitance 1"),
    ("ratioQ", "capacity ratio of sohc"),
    ("ratioRohm", "ohmic resistance ratio of sohr"),
    ("ratioRct", "charge transfer resistance ratio of sohr"),
    ("ratioRdiff", "diffusion resistance ratio of sohr"),
    ("dsohc", "capacity aging rate"),
    ("dsohr", "resistance aging rate"),
    ("BcycA", "cycle Arrhenius pre-exponential factor"),
    ("Bcal", "calendar pre-exponential factor"),
    ("Eacal", "calendar activation energy"),
    ("zcal", "calendar time exponent"),
    ("BcycSR", "side reaction pre-power factor"),
    ("alphacycSR", "side reaction acceleration coefficient"),
    ("betacycSR", "side reaction power exponent"),
    ("zcycSR", "side reaction time exponent"),
    ("imin", "low current limit of (soc, Temp)"),
    ("imax", "high current limit of (soc, Temp)"),
    ("umin", "low voltage limit of (soc, Temp)"),
    ("umax", "high voltage limit of (soc, Temp)"),
]]


def _convection(fluid_temperature):
    rp = [
        ("A", "convective heat exchange area", "mm**2"),
        ("cdim", "characteristic length of the heat exchange", "mm"),
        ("theta", "inclination angle with respect to horizontal (fluid above port 1 at 0)", "degree"),
        ("width", "width", "mm"),
        ("length", "length", "mm"),
        ("radius", "radius", "mm"),
        ("p", "pressure (absolute) of the fluid", "barA"),
        ("RH", "moist air relative humidity", "%"),
        ("rho", "density of the fluid", "kg/m**3"),
        ("cp", "specific heat of the fluid", "J/kg/K"),
        ("mu", "absolute viscosity of the fluid", "cP"),
        ("lambda", "thermal conductivity of the fluid", "W/m/degC"),
        ("beta", "volumetric expansion coefficient at constant pressure of the fluid [1/K]", ""),
        ("hconvImposed", "imposed convective heat exchange coefficient", "W/m**2/degC"),
        ("v", "velocity of the fluid", "m/s"),
        ("RaTrans1", "laminar to turbulent transition for free convection: lower Rayleigh number", ""),
        ("RaTrans2", "laminar to turbulent transition for free convection: upper Rayleigh number", ""),
        ("ReTrans1", "laminar to turbulent transition for forced convection: lower Reynolds number", ""),
        ("ReTrans2", "laminar to turbulent transition for forced convection: upper Reynolds number", ""),
        ("gain", "gain on heat exchange", ""),
    ]
    if fluid_temperature:
        # THGCV0 inserts the fluid temperature as parameter 7 and gives the
        # velocity (15) before the imposed coefficient (16).
        rp.insert(6, ("tFluid", "temperature of the fluid", "degC"))
        rp[14], rp[15] = rp[15], rp[14]
    ip = [("calcType", "calculation type: 1 flat plate, 2 horizontal cylinder, 3 imposed coefficient, "
                       "4 user Nusselt expressions"),
          ("fluidProps", "fluid properties: 1 moist air, 2 constant properties")]
    tp = [("NuFreeLam", "free-convection Nusselt expression for laminar flow"),
          ("NuFreeTurb", "free-convection Nusselt expression for turbulent flow"),
          ("NuForcedLam", "forced-convection Nusselt expression for laminar flow"),
          ("NuForcedTurb", "forced-convection Nusselt expression for turbulent flow")]
    return rp, ip, tp


_ICON = [("label", "display label of the icon"), ("digit", "display digit of the icon")]

# type: (real, integer, text) parameters; integer and text entries carry no unit.
_TABLE = {
    "ESSBATCA01": (_ESS_RP, _ESS_IP, _ESS_TP),
    "ESCSDCDCI06": (
        [("eff", "efficiency", ""), ("UinMin", "minimum input voltage", "V")],
        [("lossesDef", "losses definition: 1 efficiency, 2 losses characteristic"),
         ("interpType", "interpolation type: 1 linear, 2 cubic"),
         ("linOutOfRange", "linear data out of range mode"),
         ("discontinuity", "discontinuity handling"),
         ("cubicOutOfRange", "cubic data out of range mode")],
        [("losses", "losses [W] of (Uout, Iout, Uin, Ku, Temp)")]),
    "THSD00": (
        [("Tmin", "minimum temperature of the validity domain", "degC"),
         ("Tmax", "maximum temperature of the validity domain", "degC"),
         ("rho", "density", "kg/m**3"),
         ("cp", "specific heat", "J/kg/K"),
         ("lambda", "thermal conductivity", "W/m/K"),
         ("rhoSlopeStart", "start slope of the density's cubic spline, per degC", ""),
         ("rhoSlopeEnd", "end slope of the density's cubic spline, per degC", ""),
         ("cpSlopeStart", "start slope of the specific heat's cubic spline, per degC", ""),
         ("cpSlopeEnd", "end slope of the specific heat's cubic spline, per degC", ""),
         ("lambdaSlopeStart", "start slope of the conductivity's cubic spline, per degC", ""),
         ("lambdaSlopeEnd", "end slope of the conductivity's cubic spline, per degC", "")],
        [("solidIndex", "solid type index"),
         ("material", "material definition: 1 user-defined, 2 to 17 a predefined material"),
         ("definition", "type of definition of a user-defined material: 1 constant values, 2 user data file, "
                        "3 expressions or tables"),
         ("splineType", "type of spline for tables: 1 linear, 2 cubic"),
         ("linOutOfRange", "data out of range mode for linear splines"),
         ("cubicBoundary", "boundary conditions for cubic splines"),
         ("cubicOutOfRange", "data out of range mode for cubic splines")],
        [("dataFile", "user data file"),
         ("rhoLaw", "density: expression in T (degC) or table file"),
         ("cpLaw", "specific heat: expression in T (degC) or table file"),
         ("lambdaLaw", "thermal conductivity: expression in T (degC) or table file"),
         ("materialName", "name of the material")]),
    "THC000": (
        [("mass", "mass, used when the mass is given", "kg"),
         ("volume", "volume, used when the volume is given", "m**3"),
         ("E0", "stored energy at the initial temperature", "J")],
        [("solidIndex", "solid type index"),
         ("energyState", "adding energy state variable: 1 no, 2 yes"),
         ("massOrVolume", "mass or volume: 1 mass given, 2 volume given")],
        []),
    "THCD00": (
        [("A", "contact surface", "mm**2"),
         ("e", "distance between the two temperature points", "mm"),
         ("S", "shape factor", "m"),
         ("hc", "thermal contact conductance", "W/m**2/K"),
         ("Rc", "contact thermal resistance", "K/W"),
         ("L", "length", "mm"),
         ("Di", "internal diameter", "mm"),
         ("De", "external diameter", "mm"),
         ("e1", "distance between the two temperature points for material at port 1", "mm"),
         ("e2", "distance between the two temperature points for material at port 2", "mm"),
         ("d1", "diameter at temperature point for material at port 1", "mm"),
         ("dc", "diameter at contact", "mm"),
         ("d2", "diameter at temperature point for material at port 2", "mm")],
        [("setting", "setting (1 to 6)"),
         ("solidIndex", "solid type index (settings 2 to 4)"),
         ("solidIndex1", "solid type index for material at port 1 (settings 5, 6)"),
         ("solidIndex2", "solid type index for material at port 2 (settings 5, 6)")],
        []),
    "THGCV2": _convection(False),
    "THGCV0": _convection(True),
    "THTS0": ([("p1", "temperature offset of the output signal", "degC"),
               ("p2", "gain of the output signal", "")], [], []),
    "ZOH00": ([("T", "sample period", "s"), ("offset", "offset", "s")], [], []),
    "SIGRAND0": (
        [("min", "minimum value", ""), ("max", "maximum value", ""), ("mean", "mean", ""),
         ("variance", "variance", ""), ("Ts", "sample time", "s")],
        [("law", "sequence law: 1 uniform between minimum and maximum, 2 Gaussian with the mean and the "
                 "variance"),
         ("seed", "seed (0..10000)")],
        []),
    "UD00": (
        [("t0", "start time", "s")]
        + [e for k in range(1, 9) for e in ((f"s{k}", f"start value of stage {k}", ""),
                                            (f"e{k}", f"end value of stage {k}", ""),
                                            (f"d{k}", f"duration of stage {k}", "s"))],
        [("nstages", "number of stages (1..8)"), ("cyclic", "cyclic: 1 no, 2 yes")],
        []),
    "RIN00": (
        [("k", "value of gain", ""), ("smax", "maximum permitted output value", ""),
         ("smin", "minimum permitted output value", "")],
        [("outlim", "limit output: 1 no, 2 yes"),
         ("triggerevent", "reset event: 1 rising edge, 2 falling edge, 3 while high, 4 while low"),
         ("resetValue", "value after reset: 1 zero, 2 initial value")],
        []),
    "SW00": ([("thold", "threshold input switch value", ""),
              ("vbelow", "output value when input is below threshold", ""),
              ("vabove", "output value when input is above threshold", "")], [], []),
    "QUAN0": ([("resol", "quantizing resolution", "")], [], []),
    "CONS00": ([("k", "constant value", "")], [], []),
    "GENSUM1": ([], [("unused", "integer parameter, not read")], [("signs", "signs of the inputs")]),
    "FXY0": ([], [("outputValue", "output value: 1 f(x, y), 2 df/dx, 3 df/dy"),
                  ("discontinuity", "discontinuity handling: 1 off, 2 on")],
             [("expression", "expression in the variables x and y")]),
    "SIGFXA01": (
        [("bc1", "first end value for the cubic spline boundary conditions", ""),
         ("bc2", "second end value for the cubic spline boundary conditions", "")],
        [("interpType", "interpolation type: 1 linear, 2 cubic, 3 stairs"),
         ("linOutOfRange", "linear data out of range mode"),
         ("discontinuity", "discontinuity handling: 1 off, 2 on"),
         ("cubicBoundary", "boundary conditions (cubic)"),
         ("cubicOutOfRange", "cubic data out of range mode"),
         ("column_1", "column to use for output 1"),
         ("outputValue", "output value: 1 the value, 2 the first derivative, 3 the second derivative"),
         ("outOfRangeAction", "out of range input action: 1 nothing, 2 message, 3 message and fatal stop, "
                              "4 message and orderly stop"),
         ("stairsOutOfRange", "stairs data out of range mode"),
         ("initMethod", "initialization method (cubic)")],
        [("table", "table name")]),
    "SIGTRANS0": ([], _ICON, []),
    "SIGRECEI0": ([], _ICON, []),
    "EBVT01": ([("offset", "offset", "V"), ("gain", "gain", "")],
               [("positivePin", "sign convention (positive pin, 1 or 2)")], []),
    "EBCT10": ([("offset", "offset", "A"), ("gain", "gain", "")],
               [("positiveFrom", "sign convention (positive from, 1 or 2)")], []),
    "EBPS03": ([("Imax", "maximum current", "A"), ("Imin", "minimum current", "A"),
                ("tau", "time constant", "s")], [], []),
    "EBPOT1": (
        [("powerOffset", "power offset", "W"), ("powerGain", "power gain", ""),
         ("energyOffset", "energy offset", "J"), ("energyGain", "energy gain", ""),
         ("activityOffset", "activity offset", ""), ("activityGain", "activity gain", "")],
        [("outputCalc", "output computation: 1 power, 2 positive power, 3 negative power, 4 energy, "
                        "5 positive energy, 6 negative energy, 7 activity"),
         ("positiveFrom", "sign convention (positive from, 1 or 2)")],
        []),
}


def entry(t, array, position):
    """(name, description, unit) of parameter `position` (from 1) of `array` of type t,
    or None when the type or position is not listed."""
    if t not in _TABLE:
        return None
    rows = _TABLE[t][("rp", "ip", "tp").index(array)]
    if not 1 <= position <= len(rows):
        return None
    row = rows[position - 1]
    return row if len(row) == 3 else (row[0], row[1], "")
