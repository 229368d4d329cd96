// Table values transformed by expressions: processdata_ rewrites the axis
// values and the values of a gridded table in place, one pre-expression per
// axis and one post-expression over the point's axis values and table value.
//
// The expression language lives above the runtime: it attaches its compile
// and evaluate functions (ZelAttachExpressionService) when a model is created
// or when the program that makes the system asks it to.  Without them no
// expression compiles.
#pragma once

#include <cstdint>

struct ZelExpressionService {
    int (*compile)(const char* text, int n, char** names);   // a handle >= 0, or negative
    double (*evaluate)(int handle, double* values);
};

extern "C" {
// 0 (the service is attached once and not changed afterwards).
int ZelAttachExpressionService(ZelExpressionService service);

// n axes of sizes[n]; axes holds every axis's values one after the other;
// table varies fastest along the first axis; pre[n] and post are expression
// texts over names (n + 1: one per axis, then the table value).  1, or 0 when
// the post-expression does not compile (or an array is missing).
int32_t processdata_(const int32_t* n, const int32_t* sizes, double* axes, double* table, char** pre, char* post,
                     char** names);
}
