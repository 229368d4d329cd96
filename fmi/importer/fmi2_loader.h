// A small FMI 2.0 Model Exchange importer: loads a unit (through the
// platform's shared-library loader), resolves its 35 functions, records every
// logger message and runs the standard Model Exchange sequence with a
// fixed-step explicit integration.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "fmi/fmi2_api.h"

namespace zelimport {

// One message received by the logger, formatted.
struct LogRecord {
    std::string instance;
    fmi2Status status;
    std::string category;
    std::string message;
};

// Records every message; optionally echoes them to a stream.
struct LogRecorder {
    std::vector<LogRecord> records;
    FILE* echo = nullptr;
};

// The logger given to the unit: its component environment is a LogRecorder.
extern "C" void RecordingLogger(fmi2ComponentEnvironment env, fmi2String instanceName, fmi2Status status,
                                fmi2String category, fmi2String message, ...);

// The names of the co-simulation functions, none of which a Model Exchange
// unit may export.
extern const char* const kCoSimulationFunctions[];
extern const int kCoSimulationFunctionCount;

// A loaded unit and its 35 functions.
class Fmi2Library {
public:
    Fmi2Library() = default;
    Fmi2Library(const Fmi2Library&) = delete;
    Fmi2Library& operator=(const Fmi2Library&) = delete;
    ~Fmi2Library();

    // Loads the library and resolves the functions; false with error() set
    // when it cannot be loaded, a function is missing or a co-simulation
    // function is exported.
    bool Load(const std::string& path);
    const std::string& error() const { return error_; }

    decltype(&::fmi2GetTypesPlatform) GetTypesPlatform = nullptr;
    decltype(&::fmi2GetVersion) GetVersion = nullptr;
    decltype(&::fmi2SetDebugLogging) SetDebugLogging = nullptr;
    decltype(&::fmi2Instantiate) Instantiate = nullptr;
    decltype(&::fmi2FreeInstance) FreeInstance = nullptr;
    decltype(&::fmi2SetupExperiment) SetupExperiment = nullptr;
    decltype(&::fmi2EnterInitializationMode) EnterInitializationMode = nullptr;
    decltype(&::fmi2ExitInitializationMode) ExitInitializationMode = nullptr;
    decltype(&::fmi2Terminate) Terminate = nullptr;
    decltype(&::fmi2Reset) Reset = nullptr;
    decltype(&::fmi2GetReal) GetReal = nullptr;
    decltype(&::fmi2GetInteger) GetInteger = nullptr;
    decltype(&::fmi2GetBoolean) GetBoolean = nullptr;
    decltype(&::fmi2GetString) GetString = nullptr;
    decltype(&::fmi2SetReal) SetReal = nullptr;
    decltype(&::fmi2SetInteger) SetInteger = nullptr;
    decltype(&::fmi2SetBoolean) SetBoolean = nullptr;
    decltype(&::fmi2SetString) SetString = nullptr;
    decltype(&::fmi2GetFMUstate) GetFMUstate = nullptr;
    decltype(&::fmi2SetFMUstate) SetFMUstate = nullptr;
    decltype(&::fmi2FreeFMUstate) FreeFMUstate = nullptr;
    decltype(&::fmi2SerializedFMUstateSize) SerializedFMUstateSize = nullptr;
    decltype(&::fmi2SerializeFMUstate) SerializeFMUstate = nullptr;
    decltype(&::fmi2DeSerializeFMUstate) DeSerializeFMUstate = nullptr;
    decltype(&::fmi2GetDirectionalDerivative) GetDirectionalDerivative = nullptr;
    decltype(&::fmi2EnterEventMode) EnterEventMode = nullptr;
    decltype(&::fmi2NewDiscreteStates) NewDiscreteStates = nullptr;
    decltype(&::fmi2EnterContinuousTimeMode) EnterContinuousTimeMode = nullptr;
    decltype(&::fmi2CompletedIntegratorStep) CompletedIntegratorStep = nullptr;
    decltype(&::fmi2SetTime) SetTime = nullptr;
    decltype(&::fmi2SetContinuousStates) SetContinuousStates = nullptr;
    decltype(&::fmi2GetDerivatives) GetDerivatives = nullptr;
    decltype(&::fmi2GetEventIndicators) GetEventIndicators = nullptr;
    decltype(&::fmi2GetContinuousStates) GetContinuousStates = nullptr;
    decltype(&::fmi2GetNominalsOfContinuousStates) GetNominalsOfContinuousStates = nullptr;

private:
    void* handle_ = nullptr;
    std::string error_;
};

// A start value given on the command line: type 'r' (fmi2SetReal), 'i'
// (fmi2SetInteger) or 's' (fmi2SetString); with a name, the reference and the
// type come from the unit's model description.
struct ValueSetting {
    fmi2ValueReference vr = 0;
    char type = 'r';
    double value = 0.0;
    std::string text;
    std::string name = {};   // with a default, so that older brace lists stay complete
};

// An extra CSV column: a reference, or a variable named in the model
// description (then read with the getter of its type).
struct ValueGet {
    fmi2ValueReference vr = 0;
    std::string name;
};

// What a simulation run does.
struct SimulationOptions {
    std::string unitPath;                // a bare shared library, or a .fmu
    std::string csvPath;                 // empty: no CSV
    double endTime = 10.0;
    double step = 1e-3;
    // 0: a row every step; otherwise at least the step (a row per print
    // time: rows are written at most once per step).
    double printInterval = 0.0;
    bool logging = false;                // debug logging of the unit
    bool echoLog = false;                // echo every message to stderr
    bool checkDerivatives = false;
    double derivativeTolerance = 1e-4;   // largest relative difference accepted by the check
    // Counts of the unit's model; negative: taken from the model description
    // of a .fmu, or asked of a bare library.
    int nStates = -1;
    int nInputs = -1;
    int nOutputs = -1;
    std::vector<ValueSetting> sets;          // set in initialisation mode
    std::vector<ValueGet> gets;              // extra CSV columns
};

struct SimulationResult {
    int exitCode = 0;                    // 0 success, 1 a failed run, 2 a bad request (unknown name)
    std::string failure;                 // what failed
    double endTime = 0.0;                // time reached
    bool terminatedByModel = false;
    int events = 0;                      // located state events
    double maxDerivativeError = 0.0;     // of the directional-derivative check
    std::vector<double> eventTimes;
    LogRecorder log;
};

// Runs the whole Model Exchange sequence; never throws.
SimulationResult RunSimulation(const SimulationOptions& options);

// Compares fmi2GetDirectionalDerivative for every state and input with central
// differences of the derivatives and outputs; returns the largest relative
// error, or a negative number when a call failed.
double CheckDirectionalDerivatives(Fmi2Library& lib, fmi2Component c, int nx, int nu, int ny);

// Counts the inputs, outputs and continuous states of a unit on a component
// of its own (instantiated, read by value reference until refused, freed).
bool ProbeCounts(Fmi2Library& lib, int* nx, int* nu, int* ny, std::string* why);

// Parses a value reference written as a number or as "kind:index", with an
// optional type letter in front ('r', 'i' or 's', as in "#i402653185#").
bool ParseValueReference(const std::string& text, fmi2ValueReference* vr, char* type);

// Reads a number as strtod does (the whole text); refuses a value that
// strtod loses: one that underflows to zero or overflows to infinity.
bool ParseNumber(const char* text, double* value);

// Value references of the unit's encoding.
inline fmi2ValueReference VrOf(unsigned kind, unsigned index) { return (kind << 27) | index; }

}  // namespace zelimport
