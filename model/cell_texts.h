// A cell's text parameters as its initialiser reads them.  The model lays a
// cell's text slice out for the diffusion modeling it is built with: with
// explicit RC pairs (2) the N pairs' resistance and capacitance texts stand
// at 18 and every later text follows them; the Warburg forms (3, 4) have no
// pair texts, so the initialiser reads the later texts 2N places earlier.
// A cell built with pairs and switched to a Warburg form gets a view of its
// slice without the pair texts, so that each later text (the ageing
// characteristics, the operating limits) is still the one exported under its
// name; with the layout's own setting it reads the slice itself.
#pragma once

namespace zelmodel {

inline constexpr int kCellPairTexts = 18;      // first pair text
inline constexpr int kCellTextsWithoutPairs = 36;
inline constexpr int kCellDiffusionSetting = 6;  // 0-based integer parameter
inline constexpr int kCellExplicitPairs = 2;

// tp: the cell's slice of `length` texts; ip: its integer parameters; view:
// room for `length` pointers.  The slice holds length - 36 pair texts.
inline char** CellTexts(char** tp, const int* ip, char** view, int length) {
    const int pairTexts = length - kCellTextsWithoutPairs;
    if (pairTexts <= 0 || ip[kCellDiffusionSetting] == kCellExplicitPairs) return tp;
    for (int k = 0; k < kCellPairTexts; ++k) view[k] = tp[k];
    for (int k = kCellPairTexts; k < kCellTextsWithoutPairs; ++k) view[k] = tp[k + pairTexts];
    for (int k = kCellTextsWithoutPairs; k < length; ++k) view[k] = nullptr;
    return view;
}

}  // namespace zelmodel
