// Expression-or-table objects: one handle through which a submodel evaluates
// a characteristic given either as an expression over its input names
// ("3.21+1.5e-3*soc") or as the name of a table file.  The object hides the
// difference: value and derivatives are asked for with the inputs in the
// caller's own order, also when the table's header names its axes (tokens) in
// another order.  Objects live in a process-wide handle table; the handle is
// a plain int (-1: none).
//
// Every entry of the strinit/streval family takes its arguments by address.
// Directions are 1-based caller input numbers.  Evaluations return 1, or 0
// after a message; creators return the handle or -1.
#pragma once

#include <cstdint>

extern "C" {
// text: an expression over the names, or a table file name.
// dim (in/out): -1 take the axis count from the table and check it against
//   the name count; below -1 take it from the table; 0 or more must equal the
//   table's axes.
// interp: 1 piecewise constant, 2 linear, 3 cubic.
// ends, extModes, slopes: (lower, upper) pairs per input, in the caller's
//   order.  An expression does not read them; a table needs ends (and, for
//   cubic interpolation, the modes and the slopes its ends take): without
//   them its spline is refused, as with an end out of range.
// discFlag: 1 keep the branch or interval chosen at the last free
//   evaluation (discontinuity locking), 0 choose afresh every time.
// units (strinitu_ only): entry 0 the unit wanted for the values, entries 1
//   to n the units of the inputs in the caller's order; or none.
int32_t strinitu_(const char* text, int32_t* dim, char** names, int32_t* nNames, int32_t* interp,
                  int32_t* ends, int32_t* extModes, double* slopes, int32_t* discFlag, char** units);
int32_t strinit_(const char* text, int32_t* dim, char** names, int32_t* nNames, int32_t* interp,
                 int32_t* ends, int32_t* extModes, double* slopes, int32_t* discFlag);

int32_t streval_(int32_t* h, double* x, double* y);
int32_t strevald_(int32_t* h, int32_t* k, double* x, double* dy);
// kl: the pair (k, l).
int32_t strevald2_(int32_t* h, int32_t* kl, double* x, double* d2y);
// Each input and output by its own address: the inputs first (as many as the
// object takes), then the output.
int32_t strevalv_(int32_t* h, ...);
int32_t strevalvd_(int32_t* h, int32_t* k, ...);

// The kind: 0 expression, 1 table spline, 2 response surface, -1 freed; -2
// for a bad handle.
int32_t zelstrtype_(int32_t* h);
// 0: the text is an expression over the names; -1: neither an expression nor
// an openable or compiled-in table; 1: a table.
int32_t zelstrtypefromstring_(const char* text, char** names, int32_t* nNames);
int32_t zelstrfree_(int32_t* h);
void LocalExpressFree(void);

// Older one- and two-input objects, evaluated only with ComputeExpression.
// After the names: two int options (left, right out-of-range indicators) for
// one input; four for two inputs (left1, right1, left2, right2; for a T1D
// family left, right, top, bottom).
int32_t InterpretExpression(const char* text, int32_t n, char** names, ...);
// A bad handle or kind stops the run.
double ComputeExpression(int32_t h, double x, double y);

// Index of the first text that occurs again later in the list, or -1.
int32_t zel_list_items_are_unique(char** list, int32_t n);
}
