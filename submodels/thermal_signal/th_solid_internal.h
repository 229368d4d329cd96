// Helpers shared by the two halves of the solid-material registry (plain
// solids and phase-change materials); not part of its entry points.
#pragma once

#include <cstdint>

// Clamp of a property at zero through the limiter state; prints
// "\n<phase> <property> (...) should be greater than zero" and returns 1
// while clamped, else 0.
int thClampAtZero(double* v, int32_t* state, const char* phaseName, int prop, double T);

// Value of a definition (types 1 to 5; other types leave *v alone); false
// when a spline or expression evaluation fails.
bool thEvalDefinition(int type, int handle, const double* c, double T, double* v);

// One-axis linear spline without interval locking; handle or -1.
int32_t thLinearSpline(int n, double* x, double* y, int lowMode, int highMode);

// The expression variable list {"T"}.
char** thVariableList();
