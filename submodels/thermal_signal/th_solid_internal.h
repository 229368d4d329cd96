// Helpers shared by the two halves of the solid-material registry (plain
// solids and phase-change materials); not part of its entry points.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// Clamp of a property at zero through the limiter state; prints
// "\n<phase> <property> (...) should be greater than zero" and returns 1
// while clamped, else 0.
int thClampAtZero(double* v, int32_t* state, const char* phaseName, int prop, double T);

// Value of a definition (types 1 to 5; other types leave *v alone); false
// when a spline or expression evaluation fails.
bool thEvalDefinition(int type, int handle, const double* c, double T, double* v);

// One-axis linear spline without interval locking; handle or -1.
int32_t thLinearSpline(int n, double* x, double* y, int lowMode, int highMode);

// One property of a phase ("solid" or "liquid") from a text: an expression
// in T (definition type 5), else a one-dimensional table file read in degC
// and the property's unit, made into a spline by `spline` with definition
// type tableType (3 or 4; no spline for another type).  The table arrays go
// to `owned`; the specific heat's abscissae to cpAxis, cpCount.  false after
// the message.
bool thDefineFromText(const char* text, int p, int index, const char* phase, int tableType,
                      const std::function<int32_t(int, double*, double*)>& spline, int32_t* type, int32_t* handle,
                      std::vector<double*>& owned, double** cpAxis, int* cpCount);
