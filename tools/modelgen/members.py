"""The column evaluators of the model (members 0 to 40 of jfunc_table).

Member N puts y[index] into the variable of continuous state N and re-runs, in
the residual's order, exactly the residual steps that this state can influence:
a step is taken when its read set meets the influence set, and then everything
it writes joins the set, except a discrete state (a sampled output), which never
does.  The steps are written by the residual's own step routine
(residual.step_lines), so a member's arguments are the residual's; only the
names `lf` (the member's flag cell, holding 1) and `te` (its copy of the time)
stand for other storage.

Before anything is written every member's selection is compared with its
expectation in members.jsonl (step list, counts, derivative rows, seed copies);
a member that differs, that lacks the run call of the instance owning its state
or that would write a derivative row twice stops the generation with a message
naming the member.
"""
import re
from collections import Counter

VALUE_FUNCS = ("escsdcdci06_macro", "ebpot1_output_")


class MemberError(Exception):
    pass


def state_lists(variables):
    """GcontStateVarNum and the set of GdiscStateVarNum, from the variable records."""
    cont = [v["num"] for v in sorted((v for v in variables if "state_index" in v), key=lambda v: v["state_index"])]
    disc = {v["num"] for v in variables if "disc_index" in v}
    return cont, disc


def step_id(s):
    if s["kind"] == "eq":
        return "eq " + s["lhs"]
    if s["kind"] == "scratch":
        return f"scratch {s['element']}"
    return f"call {s['func']} {s['inst']}"


def select(steps, state_num, disc):
    """The residual steps that the state variable state_num influences, in order."""
    influenced = {f"V{state_num}"}
    chosen = []
    for s in steps:
        if influenced.intersection(s["reads"]):
            chosen.append(s)
            influenced.update(e for e in s["writes"] if not (e[0] == "V" and int(e[1:]) in disc))
    return chosen


def deriv_rows(calls):
    """Every derivative row that the run calls receive, with repetitions."""
    return [a["ydot"] for s in calls for a in s["args"] if a["k"] == "deriv"]


def summary(chosen, state_num):
    calls = [s for s in chosen if s["kind"] == "call"]
    eqs = [s for s in chosen if s["kind"] == "eq"]
    return {
        "steps": [step_id(s) for s in chosen],
        "run_calls": len(calls),
        "equations": len(eqs),
        "result_stores": sum(1 for s in calls if "result_num" in s),
        "derivs": sorted(set(deriv_rows(calls))),
        "seed_copies": [s["lhs_num"] for s in eqs if s["op"] == "copy" and s["operand_nums"] == [state_num]],
        "flag_uses": sum(1 for s in calls if any(a["k"] == "flag" for a in s["args"])),
        "time_uses": sum(1 for s in calls if any(a["k"] == "time" for a in s["args"])),
    }


def check_member(n, chosen, want):
    """Raises MemberError naming member n when its selection breaks the rule's
    expectations; returns nothing otherwise."""
    s0 = want["state_num"]
    got = summary(chosen, s0)
    for key, val in got.items():
        if key in want and want[key] != val:
            if key == "steps":
                ids, exp = val, want[key]
                k = next((k for k, (a, b) in enumerate(zip(ids, exp)) if a != b), min(len(ids), len(exp)))
                raise MemberError(f"member {n}: step {k + 1} is {ids[k] if k < len(ids) else 'missing'}, expected "
                                  f"{exp[k] if k < len(exp) else 'nothing'} ({len(ids)} steps, expected {len(exp)})")
            raise MemberError(f"member {n}: {key} {val}, expected {want[key]}")
    copies = got["seed_copies"]
    if [s.get("lhs_num") for s in chosen[:len(copies)]] != copies:
        raise MemberError(f"member {n}: its seed copies are not its first steps")
    owner = [s for s in chosen if s["kind"] == "call" and not s["func"].startswith(VALUE_FUNCS)
             and any(a["k"] == "state" and a["v"] == s0 for a in s["args"])]
    if not owner:
        raise MemberError(f"member {n}: no run call of the instance that owns state variable {s0}")
    twice = sorted(k for k, c in Counter(deriv_rows(s for s in chosen if s["kind"] == "call")).items() if c > 1)
    if twice:
        raise MemberError(f"member {n}: derivative rows {twice} written by more than one run call")


def selections(steps, variables, expected):
    """The checked step list of every member 0..n-1, in member order."""
    cont, disc = state_lists(variables)
    by_member = {m["member"]: m for m in expected}
    out = []
    for n, s0 in enumerate(cont):
        want = by_member.get(n)
        if want is None:
            raise MemberError(f"member {n}: no expectation in members.jsonl")
        if want["state_num"] != s0:
            raise MemberError(f"member {n}: state variable {s0}, expected {want['state_num']}")
        chosen = select(steps, s0, disc)
        check_member(n, chosen, want)
        out.append(chosen)
    extra = sorted(set(by_member) - set(range(len(cont))))
    if extra:
        raise MemberError(f"member {extra[0]}: no continuous state with this index")
    return cont, out


# Declarations a member makes for the arrays its steps use.
LOCALS = (
    ("RP", "double* RP = m->realParams;"),
    ("IP", "int* IP = m->intParams;"),
    ("TP", "char** TP = m->textParams;"),
    ("RS", "double* RS = m->realStore;"),
    ("IS", "int* IS = m->intStore;"),
    ("PS", "void** PS = m->ptrStore;"),
    ("SC", "double* SC = m->scratch;"),
)


def member_text(n, state_num, var, chosen, step_lines):
    """One member function; step_lines is the residual's step routine."""
    body = []
    for s in chosen:
        body += [f"    {line}\n" for line in step_lines(s)]
    text = "".join(body)
    uses = lambda token: token in text  # noqa: E731
    calls = sum(1 for s in chosen if s["kind"] == "call")
    eqs = sum(1 for s in chosen if s["kind"] == "eq")
    stores = sum(1 for s in chosen if "result_num" in s)
    head = (f"// Member {n}: column of state {n}, V[{state_num}] {var['type']}_{var['inst']}.{var['name']}; "
            f"{calls} run calls, {eqs} in-line equations, {stores} result stores.\n"
            f"void localJFuncEval_{n}(ZELSystem* sys, double{' t' if uses('&te') else ''}, double* y, "
            f"double*{' yp' if uses('yp[') else ''}, double* V, double*, void*, int index) {{\n")
    out = [head, "    ZelModel* m = sys->model;\n"]
    decls = [f"    {decl}\n" for name, decl in LOCALS if re.search(rf"\b{name}\b", text)]
    out += decls if decls else ["    (void)m;\n"]
    if uses("&lf"):
        out.append("    int lf = 1;         // the flag cell\n")
    if uses("&te"):
        out.append("    double te = t;      // the time copy\n")
    if uses("&zero"):
        out.append("    int zero = 0;\n")
    out.append("    int n = 0;\n" if uses("n = ") else "")
    trace = [x if uses(x) else "nullptr" for x in ("&lf", "&te", "&zero")]
    out.append(f"    ZEL_TRACE_BASES(sys, y, {'yp' if uses('yp[') else 'nullptr'}, {', '.join(trace)});\n"
               f"    V[{state_num}] = y[index];\n")
    out.append(text)
    out.append("}\n\n")
    return "".join(out)


def members_text(steps, variables, expected, step_lines, n_slots):
    """All members and jfunc_table, as C++ inside an extern "C" block."""
    cont, chosen = selections(steps, variables, expected)
    by_num = {v["num"]: v for v in variables}
    out = ["// Column evaluators: member N seeds state N and re-runs the residual steps\n"
           "// that this state influences, in the residual's order and with its arguments;\n"
           "// lf is the member's flag cell (1) and te its copy of the time.\n"]
    for n, (s0, steps_n) in enumerate(zip(cont, chosen)):
        out.append(member_text(n, s0, by_num[s0], steps_n, step_lines))
    names = [f"localJFuncEval_{n}" for n in range(len(cont))] + ["nullptr"] * (n_slots - len(cont))
    out.append(f"JFuncMember* const jfunc_table[{n_slots}] = {{\n")
    for i in range(0, n_slots, 4):
        out.append("    " + ", ".join(names[i:i + 4]) + ",\n")
    out.append("};\n")
    return "".join(out)
