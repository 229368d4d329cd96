// A packaged FMI 2.0 unit (.fmu): the archive unpacked by the zip reader and
// its modelDescription.xml read with expat.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "fmi/fmi2_api.h"
#include "fmi/importer/zip_reader.h"

namespace zelimport {

// One ScalarVariable of a model description.
struct ScalarVariable {
    std::string name;
    fmi2ValueReference vr = 0;
    std::string description;
    std::string causality = "local";         // the standard's defaults
    std::string variability = "continuous";
    std::string initial;                     // empty: not given
    std::string type;                        // Real, Integer, Boolean, String or Enumeration
    std::string unit;
    std::string start;
    bool hasStart = false;
    int derivative = 0;                      // 1-based index of the state, 0: none
};

// What an importer takes of modelDescription.xml.
struct ModelDescription {
    std::string fmiVersion, modelName, guid, namingConvention;
    std::string modelIdentifier;             // of the ModelExchange element
    bool modelExchange = false;
    bool providesDirectionalDerivative = false;
    bool canGetAndSetFMUstate = false;
    bool canBeInstantiatedOnlyOncePerProcess = false;
    int numberOfEventIndicators = 0;
    bool hasExperiment = false;
    double startTime = 0.0, stopTime = 0.0, tolerance = 0.0;
    std::vector<std::string> units;                   // names of the unit definitions
    std::vector<ScalarVariable> variables;            // in document order
    std::vector<int> outputs, derivatives, initialUnknowns;   // 1-based variable indices
    std::map<std::string, size_t> byName;             // position in variables

    const ScalarVariable* Find(const std::string& name) const;
    // The variables of a causality, in document order.
    std::vector<const ScalarVariable*> WithCausality(const std::string& causality) const;
};

// Reads a model description from its text; false with *why set when the text
// is not well-formed XML, is no FMI 2.0 model description or refers to a
// variable index that does not exist.
bool ParseModelDescription(const std::string& text, ModelDescription* md, std::string* why);
bool ReadModelDescription(const std::string& path, ModelDescription* md, std::string* why);

// A .fmu unpacked into a temporary directory that lives as long as the object.
class FmuUnit {
public:
    FmuUnit() = default;
    FmuUnit(const FmuUnit&) = delete;
    FmuUnit& operator=(const FmuUnit&) = delete;
    ~FmuUnit();

    // Unpacks the .fmu and reads its description; false with error() set when
    // the archive cannot be read, has no model description, is not a Model
    // Exchange unit or has no binary for this platform.
    bool Open(const std::string& fmuPath);
    const std::string& error() const { return error_; }

    const ModelDescription& description() const { return md_; }
    const std::string& directory() const { return dir_; }
    // binaries/linux64/<modelIdentifier>.so (binaries/win32/<modelIdentifier>.dll on Windows)
    std::string libraryPath() const;
    std::string resourcesPath() const;   // resources/ (may not exist)

private:
    std::string dir_;
    std::string error_;
    ModelDescription md_;
};

// True when the path names a packaged unit (ends in ".fmu").
bool IsFmuPath(const std::string& path);

// The "file://" form of a directory, percent-encoded where needed.
std::string FileLocation(const std::string& dir);

}  // namespace zelimport
