// Layout of one ESSBATCA01 instance: integer settings and integer-store
// slots shared by the initialiser and the run function.
#pragma once

#include <cstdint>

namespace essbat {

inline constexpr const char* kName = "ESSBATCA01";

// Integer settings (0-based indices of the integer parameters).
enum : int {
    kResize, kFaradeff, kEntropic, kHysteresis, kOhmicCD, kChargeTransfer, kDiffusion, kN, kHeatFlow, kRunaway,
    kAgeing, kInfluence, kSohcSetting, kSohrSetting, kCurrentFilter, kResAgeing, kSideReaction, kCheckRange,
    kScope, kFilterMethod, kTransition, kVoltageInit, kInterp, kSocMode, kOtherMode, kDiscHandling, kCubicMode,
    kIntCount
};

// Integer-store slots that follow the diffusion slots (add 2N).
enum : int {
    kCtR = 27, kCtC = 28, kIHigh = 29, kILow = 30, kUHigh = 31, kULow = 32, kFlags = 33, kTempClamp = 41,
    kMachClamp = 42, kSideSlots = 43, kStoreBase = 47
};

}  // namespace essbat
