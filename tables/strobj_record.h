// The handle table of the expression-or-table objects, shared by the
// creation, evaluation and release entries.
#pragma once

#include <cstdint>
#include <vector>

struct ExpressStructure {
    int32_t object = -1;    // expression, spline or response-surface handle; -1 free
    int32_t kind = -1;      // 0 expression, 1 table spline, 2 response surface, -1 free
    int32_t n = 0;          // inputs: names (expression), axes (table), factors
    int32_t outputs = 0;
    int32_t format = -1;    // table format code; -1 for an expression
    int32_t discFlag = 1;
    int32_t nTokens = 0;    // axis tokens matched
    std::vector<int32_t> order;  // table axis k is fed by caller input order[k]
    int32_t nNames = 0;     // the caller's input count
    bool older = false;     // made by InterpretExpression (own spline kinds)
};

// The entry of a handle, or null when the handle is outside the table.
ExpressStructure* ExpressEntry(int32_t h);
// First free entry, or a new one; the at-end release is registered on first
// use.  Allocation failure stops the run.
int32_t AllocateExpressStructure(void);
