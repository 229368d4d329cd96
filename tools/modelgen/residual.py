"""The model's initialiser, residual, end functions and hooks (model_residual.cpp).

Every call is written from the description's records: init.jsonl (initialiser
calls), steps.jsonl (the residual body), end.jsonl (end functions) and
prototypes.jsonl (the declared argument kinds, checked at compile time against
the submodel headers).  Every argument is an address taken from an array base
and a constant index, so an evaluation allocates and looks up nothing.  The
column evaluators (members.py) are written with the residual's own step
routine, step_lines.
"""
from members import MemberError, members_text

HEADERS = (
    "submodels/electric/esc_api.h",
    "submodels/electric/ess_api.h",
    "submodels/thermal_signal/eb_basic.h",
    "submodels/thermal_signal/sig_api.h",
    "submodels/thermal_signal/th_heat_api.h",
    "submodels/thermal_signal/th_solid.h",
    "submodels/thermal_signal/thsd00.h",
    "submodels/thermal_signal/thermal_network.h",
)

N_MEMBERS = 48
ARRAY = {"rp": "RP", "ip": "IP", "tp": "TP", "rs": "RS", "is": "IS", "ps": "PS"}


class ArgError(Exception):
    pass


def arg_expr(a, rec, size_pos, in_residual):
    """The C++ address expression of one argument record."""
    k = a["k"]
    if k in ARRAY:
        return f"{ARRAY[k]} + {a['start']}"
    if k == "null":
        return "nullptr"
    if k in ("var", "fixed"):
        return f"&V[{a['v']}]"
    if k == "state":
        return f"&V[{a['v']}]" if in_residual else f"&y[{a['y']}]"
    if k == "deriv":
        return f"&yp[{a['ydot']}]"
    if k == "disc":
        return f"&D[{a['d']}]"
    if k == "size":
        i = size_pos[0]
        size_pos[0] += 1
        return f"const_cast<int*>(&size_{rec['type']}_{rec['inst']}[{i}])"
    if k == "flag":
        return "&lf"
    if k == "time":
        return "&te"
    if k == "zero":
        return "&zero"
    if k == "scratch":
        return "SC"
    raise ArgError(f"{rec['func']} {rec['type']} {rec['inst']}: unknown argument kind {k}")


def call_text(rec, in_residual, text_view=None):
    """The call's function and arguments; text_view (function, slice length)
    hands an initialiser its view of the text slice instead of the slice."""
    size_pos = [0]
    args = [arg_expr(a, rec, size_pos, in_residual) for a in rec["args"]]
    if text_view:
        ip = next((a for a in rec["args"] if a["k"] == "ip"), None)
        if ip is None:
            raise ArgError(f"{rec['func']} {rec['type']} {rec['inst']}: a text view needs the integer parameters")
        args = [f"{text_view[0]}({x}, IP + {ip['start']}, TV, {text_view[1]})" if a["k"] == "tp" else x
                for a, x in zip(rec["args"], args)]
    return f"{rec['func']}, {', '.join(['&n'] + args)}"


def step_lines(s):
    """The statements of one residual step, as both the residual and the column
    evaluators run it: the flag and the time are the names lf and te, which each
    function binds to its own storage."""
    if s["kind"] == "call":
        run = f"ZEL_RUN({s['step']}, {call_text(s, True)})"
        return [f"n = {s['inst']};", f"V[{s['result_num']}] = {run};" if "result_num" in s else f"{run};"]
    if s["kind"] == "eq":
        return [equation(s), f"ZEL_STEP({s['step']});"]
    if s["kind"] == "scratch":
        return [f"SC[{s['element']}] = V[{s['source_num']}];", f"ZEL_STEP({s['step']});"]
    raise ArgError(f"step {s['step']}: unknown kind {s['kind']}")


def equation(s):
    v = [f"V[{n}]" for n in s["operand_nums"]]
    p = [x.replace("RP[", "RP[").replace("RS[", "RS[") for x in s.get("params", [])]
    op = s["op"]
    if op == "copy":
        rhs = v[0]
    elif op == "neg":
        rhs = f"-{v[0]}"
    elif op == "sum":
        rhs = f"{v[0]} + {v[1]}"
    elif op == "sum3":
        rhs = f"({v[0]} + {v[1]}) + {v[2]}"
    elif op == "mul":
        rhs = f"{v[0]} * {v[1]}"
    elif op == "sensor":      # (temperature - offset) x gain
        rhs = f"({v[0]} - {p[0]}) * {p[1]}"
    elif op == "transducer":  # gain x (sign x current - offset)
        rhs = f"{p[1]} * ({p[2]} * {v[0]} - {p[0]})"
    else:
        raise ArgError(f"step {s['step']}: unknown equation form {op}")
    return f"V[{s['lhs_num']}] = {rhs};"



KIND_LETTER = {"inst": "i", "var": "d", "state": "d", "deriv": "d", "fixed": "d", "disc": "d", "time": "d",
               "rp": "d", "rs": "d", "scratch": "d", "ip": "i", "is": "i", "flag": "i", "size": "i", "zero": "i",
               "tp": "t", "ps": "p", "null": "n"}


def residual_file(header, protos, init, steps, end, variables, members, text_views=None):
    """text_views: (type, instance) -> (view function, text slice length) for
    the initialisers that read their texts through a view."""
    text_views = text_views or {}
    out = [header, "//\n// The initialiser, the residual, the end functions and the hooks of the\n"
           "// battery-module model.  Built with ZEL_MODEL_TRACE defined, every run call\n"
           "// and in-line step is also recorded (model/model_trace.h); otherwise the\n"
           "// trace macros expand to the plain call.\n"]
    out.append("#include <cstdio>\n#include <cstring>\n\n")
    out.append('#include "linalg/la_linearize.h"\n#include "linalg/la_select.h"\n#include "linalg/sparsematrix.h"\n'
               '#include "model/cell_texts.h"\n#include "model/model_data.h"\n#include "model/model_residual.h"\n#include "model/prototype_check.h"\n#include "model/model_trace.h"\n'
               '#include "runtime/atend.h"\n#include "runtime/discontinuity.h"\n#include "runtime/messages.h"\n'
               '#include "params/model.h"\n#include "runtime/runflags.h"\n#include "runtime/runstats.h"\n'
               '#include "runtime/simoptions.h"\n#include "runtime/statelock.h"\n')
    out += [f'#include "{h}"\n' for h in HEADERS]
    out.append("\n")
    for p in protos:
        kinds = "".join(KIND_LETTER[k] for k in p["args"])
        out.append(f'static_assert(zelmodel::declared<&{p["func"]}>({len(p["args"])}, "{kinds}"), "{p["func"]}");\n')
    out.append("\n")

    # ---- initialisation
    out.append('extern "C" {\n\n'
               "void PreInitialize(ZELSystem*, double*) {}\n\n"
               "// The initialisers of all instances, in the initialisation order; a failing\n"
               "// one stops the run through ZelExit, so the rest are not called.\n"
               "void Initialize(ZELSystem* sys, double* y) {\n"
               "    ZelModel* m = sys->model;\n"
               "    double* V = m->variables;\n    double* D = sys->discreteStates;\n"
               "    double* RP = m->realParams;\n    int* IP = m->intParams;\n    char** TP = m->textParams;\n"
               "    double* RS = m->realStore;\n    int* IS = m->intStore;\n    void** PS = m->ptrStore;\n"
               "    int n = 0;\n"
               "    ZEL_TRACE_BASES(sys, y, nullptr, nullptr, nullptr, nullptr);\n"
               "    (void)V; (void)D; (void)y;\n")
    if text_views:
        out.append(f"    char* TV[{max(n for _, n in text_views.values())}];   // an initialiser's view of its texts\n")
    for r in init:
        view = text_views.get((r["type"], r["inst"]))
        out.append(f"    n = {r['inst']};\n    ZEL_INIT({call_text(r, False, view)});\n")
    out.append("}\n\n")

    # ---- end functions
    out.append("void EndOfSimulation(ZELSystem* sys) {\n"
               "    ZelModel* m = sys->model;\n    double* y = sys->states;\n"
               "    double* RP = m->realParams;\n    int* IP = m->intParams;\n    int* IS = m->intStore;\n"
               "    void** PS = m->ptrStore;\n    int n = 0;\n"
               "    ZEL_TRACE_BASES(sys, y, nullptr, nullptr, nullptr, nullptr);\n")
    for r in end:
        out.append(f"    n = {r['inst']};\n    ZEL_INIT({call_text(r, False)});\n")
    out.append("}\n\n")

    # ---- residual
    out.append("void localFuncEval(ZELSystem* sys, double t, double* y, double* yp, void*, int* flag) {\n"
               "    EvalFrame f;\n    f.begin(sys, t, flag);\n"
               "    ZelModel* m = sys->model;\n    double* V = m->variables;\n"
               "    double* RP = m->realParams;\n    int* IP = m->intParams;\n    char** TP = m->textParams;\n"
               "    double* RS = m->realStore;\n    int* IS = m->intStore;\n    void** PS = m->ptrStore;\n"
               "    double* SC = m->scratch;\n    int& lf = f.local;\n    double& te = f.time;\n"
               "    int zero = 0;\n    int n = 0;\n"
               "    ZEL_TRACE_BASES(sys, y, yp, &lf, &te, &zero);\n"
               "    f.gather(y);\n\n")
    for s in steps:
        lines = [f"    {line}\n" for line in step_lines(s)]
        if s["kind"] == "call":
            out += ["    f.before();\n"] + lines + [f'    f.after("{s["type"]}", n);\n']
        elif s["kind"] == "eq":
            out += lines + ["    f.check();\n"]
        else:
            out += lines
    out.append("\n    f.finish(y, yp);\n}\n\n")

    # ---- column evaluators
    try:
        out.append(members_text(steps, variables, members, step_lines, N_MEMBERS))
    except MemberError as e:
        raise ArgError(str(e))
    out.append("\n}  // extern \"C\"\n")
    return "".join(out)
