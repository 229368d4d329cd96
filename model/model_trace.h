// The trace switch of the generated model.  Off (the default) the macros are
// the plain call or nothing.  With ZEL_MODEL_TRACE defined, every initialiser,
// end and run call records its function, instance and each argument as
// (array, index), and every in-line step its position (model_trace_record.h).
#pragma once

#ifndef ZEL_MODEL_TRACE
#define ZEL_INIT(func, ...) func(__VA_ARGS__)
#define ZEL_RUN(step, func, ...) func(__VA_ARGS__)
#define ZEL_STEP(step) ((void)0)
#define ZEL_TRACE_BASES(sys, y, yp, flag, time, zero) ((void)0)
#else
#include "model/model_trace_record.h"
#define ZEL_INIT(func, ...) zeltrace::Call(-1, #func, func, __VA_ARGS__)
#define ZEL_RUN(step, func, ...) zeltrace::Call(step, #func, func, __VA_ARGS__)
#define ZEL_STEP(step) zeltrace::Step(step)
#define ZEL_TRACE_BASES(sys, y, yp, flag, time, zero) zeltrace::Bases(sys, y, yp, flag, time, zero)
#endif
