"""Parameters whose value fixes the layout of the generated model: the size
of its stores and arrays, or which variables exist as continuous states.
The generator lays the model out for their values, so they are exported as
constants (causality local, variability constant: an importer cannot set
them) and flagged in the parameter table (bit 1) so that the setters refuse
them too.

Keyed by (type, parameter array, 1-based position in the instance's slice).
"""

LAYOUT = {
    ("ESSBATCA01", "ip", 4): "hysteresis modeling: the state xhyst exists only with hysteresis",
    ("ESSBATCA01", "ip", 6): "charge transfer modeling: the state deltaUct exists only with setting 3",
    ("ESSBATCA01", "ip", 7): "diffusion modeling: the states deltaUdiff exist only with diffusion",
    ("ESSBATCA01", "ip", 8): "number of diffusion lumped states: sizes deltaUdiff, the integer store "
                             "and the state count",
    ("ESSBATCA01", "ip", 10): "thermal runaway modeling: ten states and a discrete state",
    ("ESSBATCA01", "ip", 11): "aging modeling: the states sohc, sohr, Qloss, rgain and Ifilt",
    ("ESSBATCA01", "ip", 15): "current filtering for aging: the state Ifilt",
    ("EBPOT1", "ip", 1): "output computation: setting 7 needs the activity state",
}

ARRAY_OF_KIND = {0: "ip", 1: "rp", 2: "tp"}


def fixes_layout(p):
    """True for a parameter record (parameters.jsonl) listed above."""
    array = ARRAY_OF_KIND.get(p["kind"])
    return array is not None and (p["type"], array, p["position"]) in LAYOUT
