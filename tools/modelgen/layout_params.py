"""Parameters whose value fixes the layout of the generated model: the size
of its stores and arrays, or which variables exist as continuous states.

The generator lays the model out for the values the model is built with.
For each such setting the table gives the values that need exactly the
states and stores of that layout (worked out from the submodels' initialisers
and run functions):

- a setting with one such value is exported as a constant (causality local,
  variability constant: an importer cannot set it) and flagged in the
  parameter table (bit 1) so that the setters refuse it too;
- a setting with several is exported as a fixed parameter, settable before
  initialisation, whose description lists the values it takes; its flags
  carry bit 1 and, from bit VALUES_SHIFT on, one bit per value taken, and the
  integer setter refuses every other value.

Keyed by (type, parameter array, 1-based position in the instance's slice).
"""

LAYOUT = {
    # The cell.  Its compiled layout: the states soc, U and one diffusion
    # drop (N = 1 with diffusion modeling 2), an integer store of 2N + 47
    # slots, and 36 + 2N texts (the N pairs' texts at 18).
    ("ESSBATCA01", "ip", 4): ("hysteresis modeling: 2 needs the state xhyst", (1,)),
    ("ESSBATCA01", "ip", 6): ("charge transfer modeling: 3 needs the state deltaUct; 1 and 2 need no state, and "
                              "their store slots are there whatever the value", (1, 2)),
    ("ESSBATCA01", "ip", 7): ("diffusion modeling: the Warburg forms 3 and 4 reduce to the same N lumped states "
                              "as the explicit pairs of 2 (their texts are read without the pairs' texts); 1 "
                              "leaves the states deltaUdiff without derivatives", (2, 3, 4)),
    ("ESSBATCA01", "ip", 8): ("number of diffusion lumped states: sizes deltaUdiff, the integer store, the texts "
                              "and the state count", (1,)),
    ("ESSBATCA01", "ip", 10): ("thermal runaway modeling: 2 needs ten states and a discrete state", (1,)),
    ("ESSBATCA01", "ip", 11): ("aging modeling: 3 needs the states sohc and sohr, 4 the states Qloss and rgain "
                               "(and both Ifilt with current filtering); 2 reads the static states of health, "
                               "which are parameters", (1, 2)),
    ("ESSBATCA01", "ip", 15): ("current filtering for aging: Ifilt is a state only with aging modeling 3 or 4, "
                               "which this layout refuses, so both values need no state", (1, 2)),
    # The power sensor: its energies are states whatever the output; the
    # activity (7) needs a state the model does not have.
    ("EBPOT1", "ip", 1): ("output computation: 7 needs the activity state; 1 to 6 need the two energy states, "
                          "which the model has", (1, 2, 3, 4, 5, 6)),
}

ARRAY_OF_KIND = {0: "ip", 1: "rp", 2: "tp"}

FLAG_FIXES_LAYOUT = 2
VALUES_SHIFT = 8      # bit VALUES_SHIFT + v: the value v is taken
MAX_VALUE = 30 - VALUES_SHIFT

# Text slices that the model lays out for one value of a setting and an
# initialiser reads laid out for another: (type) -> (C++ function that gives
# the initialiser its view of the slice).
TEXT_VIEWS = {"ESSBATCA01": "zelmodel::CellTexts"}


def _entry(p):
    array = ARRAY_OF_KIND.get(p["kind"])
    return LAYOUT.get((p["type"], array, p["position"])) if array is not None else None


def fixes_layout(p):
    """True for a parameter record (parameters.jsonl) listed above."""
    return _entry(p) is not None


def layout_values(p):
    """The values of a listed parameter that keep the compiled layout."""
    e = _entry(p)
    return e[1] if e else ()


def is_layout_constant(p):
    """A listed parameter that only its compiled value keeps the layout of."""
    return fixes_layout(p) and len(layout_values(p)) == 1


def values_text(values):
    """1, 1 or 2, 1, 2 or 3 ..."""
    v = [str(x) for x in values]
    return v[0] if len(v) == 1 else ", ".join(v[:-1]) + " or " + v[-1]


def layout_flags(p):
    """The flag bits of a parameter record that the layout gives."""
    if not fixes_layout(p):
        return 0
    flags = FLAG_FIXES_LAYOUT
    if not is_layout_constant(p):
        for v in layout_values(p):
            if not 0 <= v <= MAX_VALUE:
                raise ValueError(f"{p['type']} {p['position']}: value {v} has no flag bit")
            flags |= 1 << (VALUES_SHIFT + v)
    return flags
