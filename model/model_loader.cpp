// Parameter loading: the global parameters are registered and evaluated, then
// every parameter and initial value is read from its value string into the
// model object.  Runs at set-up and again at every initialisation.
#include <cstdio>
#include <cstring>

#include "model_data.h"
#include "model_loader.h"
#include "params/globalparams.h"
#include "runtime/filenames.h"
#include "runtime/messages.h"
#include "params/model.h"

// The loader's one message buffer serves the global-parameter store and the
// model object alike.
static_assert(ZEL_MODEL_MESSAGE_SIZE == ZEL_GP_MESSAGE_SIZE, "one message buffer for both writers");
constexpr int kMessageSize = ZEL_MODEL_MESSAGE_SIZE;

extern "C" {

int loadModelParamFromMemory(ZELSystem* sys, int* globalStatus, int* paramStatus, char* message) {
    // A registration failure is kept apart: the evaluation below clears the
    // buffer before it writes, and the failure would otherwise show only as a
    // later failing expression.
    char registration[kMessageSize] = "";
    if (zelAddGlobalParamsFromMemory(sys, message) != 0) std::snprintf(registration, sizeof registration, "%s", message);
    *globalStatus = ZelEvalGlobalParamList(sys, 1, message);
    *paramStatus = loadParameterFromDataTable(sys ? sys->model : nullptr, allparamsInUse, message);
    if (registration[0]) {
        char later[kMessageSize];
        std::snprintf(later, sizeof later, "%s", message);
        std::snprintf(message, kMessageSize, "%s%s", registration, later);
        if (*globalStatus == 0) *globalStatus = -200;
    }
    return 0;
}

// The file variant: global parameters from the model's parameter files,
// values from the data file (one value string per line, in record order).
int loadModelParamFromDisk(ZELSystem* sys, int* globalStatus, int* paramStatus, char* message) {
    *globalStatus = 0;
    *paramStatus = 0;
    const int read = ZelReadGPFile(sys);
    if (read != 0) return read;
    *globalStatus = ZelEvalGlobalParamList(sys, 1, message);
    ZELSystem* saved = GetGlobalSystem();
    SetGlobalSystem(sys);
    const char* dataFile = GetDataFileName();
    SetGlobalSystem(saved);
    *paramStatus = loadParameterFromFile(sys ? sys->model : nullptr, dataFile, message);
    return 0;
}

int loadModelParameters(ZELSystem* sys) {
    char message[kMessageSize] = "";
    int globalStatus = 0, paramStatus = 0;
    int result = loadModelParamFromMemory(sys, &globalStatus, &paramStatus, message);
    SetGlobalParamReadFile(0);
    if (result != 0 || globalStatus != 0 || paramStatus != 0) zelfprintf(stderr, "%s", message);
    if (result != 0 || paramStatus != 0) result = -200;
    return result;
}

}  // extern "C"
