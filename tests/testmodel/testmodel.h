// A small generated-model stand-in for the tests: a tank level x0 with a
// tunable decay rate, a limited copy of the level integrated into x1, a step
// source that switches at a time event t = 1, one input and two outputs.
//
//   dx0/dt = -k * x0 + u + step + offset
//   dx1/dt = n * lim,  lim = x0 limited to [lo, hi] (branch kept between events)
//   outputs: level = x0, lim
//
// It provides every symbol of runtime/generated_model.h.
#pragma once

// Parameter numbers (records of GParamInfo).
enum TestModelParam {
    TM_P_STOPMODE = 0,   // int: 0 run, 1 stop with status 1, 2 stop with status 0 (at t >= stopTime);
                         // 3, 4, 5: the linear analysis refuses the selection, reports 3 states, fails
    TM_P_N = 1,          // int, tunable, linked to TM_V_N
    TM_P_ORDER = 2,      // int, checked in [1..3] by the initialiser
    TM_P_K = 3,          // real, tunable, linked to TM_V_K
    TM_P_LO = 4,         // real
    TM_P_HI = 5,         // real (lo < hi is checked by the initialiser)
    TM_P_STOPTIME = 6,   // real
    TM_P_LABEL = 7,      // text (refers to the text global parameter "tag")
    TM_P_UNIT = 8,       // text
    TM_P_OFFSET_INIT = 9,   // initial value of the fixed variable TM_V_OFFSET
    TM_P_X0_INIT = 10,      // state initial values
    TM_P_X1_INIT = 11,
    TM_P_COUNT_INIT = 12,   // discrete-state initial value
    TM_P_OFFSET_NOM = 13,   // real, also linked to TM_V_OFFSET
    TM_P_RESOURCE = 14,     // text: a file packed with the unit (internal resource)
    TM_P_COMM = 15,         // int: communication type of the internal resources
    TM_NPARAM = 16,
};

// Variable numbers.
enum TestModelVar {
    TM_V_X0 = 0,
    TM_V_X1 = 1,
    TM_V_COUNT = 2,   // discrete state: 1 once the step has switched
    TM_V_U = 3,
    TM_V_LEVEL = 4,
    TM_V_LIM = 5,
    TM_V_OFFSET = 6,  // fixed variable
    TM_V_K = 7,
    TM_V_STEP = 8,
    TM_V_N = 9,
    TM_NVAR = 10,
};

// The label under which the initialiser declares x0 in the initial-state
// register.
#define TM_REGISTER_LABEL "TANK.x0"

extern "C" {
// The embedded parameter value texts (one per parameter number).
extern const char* const TestModelParamValues[TM_NPARAM];
// The texts that loadModelParameters uses (TestModelParamValues unless a test
// points it elsewhere).
extern const char* const* TestModelParamTexts;
// The writable buffer (63 characters at most) behind line k (0 or 1) of
// simparams.
char* TestModelSimLine(int k);
// The selection stored by the last setLADetailsFromIO.
int TestModelLASelection(int* nIn, int* nOut);
// The model's partial derivatives derived by hand, laid out as
// getPartialDerivatives lays out the linearised ones (1, or 0 before the
// first evaluation or with a missing array).
int TestModelAnalyticPartials(struct ZELSystem* sys, double* A, double* B, double* C, double* D);
}
