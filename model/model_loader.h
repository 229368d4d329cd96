// The file variant of parameter loading (the generated model_data.h declares
// the embedded one): global parameters from the model's parameter files and
// value strings from its data file.  Same arguments as the embedded loader;
// 0, or the nonzero result of reading the parameter files.
#pragma once

#include "runtime/zelsystem.h"

extern "C" int loadModelParamFromDisk(ZELSystem* sys, int* globalStatus, int* paramStatus, char* message);
