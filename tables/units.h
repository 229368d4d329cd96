// The units manager: the domains (physical quantities) of the units file,
// each with its dimension over the seven SI base units, its base unit and the
// units defined by a conversion to that base; conversion between two unit
// texts, also texts that the file does not list (prefixed, compound).
// Process-wide, built on first use, released by its at-end callback.
#pragma once

#include <cstdint>
#include <string>

struct UnitDomain;

struct DomainUnit {
    std::string name;            // angle brackets removed
    UnitDomain* domain = nullptr;
    std::string conversion;      // conversion field as written ("*1.0e-3"), may be empty
    double factor = 1.0;         // value in base = factor * value + offset
    double offset = 0.0;
    int32_t marked = 0;          // written in angle brackets
    int32_t base = 0;
    DomainUnit* preferred = nullptr;
    std::string preferredName;
    std::string relatedName;     // base units only: unit this base converts into
    double relatedFactor = 1.0;  // value in related = relatedFactor * value + relatedOffset
    double relatedOffset = 0.0;
    DomainUnit* next = nullptr;
};

struct UnitDomain {
    std::string name;
    int32_t exponents[7] = {0, 0, 0, 0, 0, 0, 0};  // m, s, kg, K, A, mol, cd
    DomainUnit* units = nullptr;
    DomainUnit* marked = nullptr;
    DomainUnit* base = nullptr;
    UnitDomain* next = nullptr;
};

struct UnitsManager {
    std::string directory;
    std::string fileName;
    UnitDomain* domains = nullptr;
};

extern "C" {
int GetConvFactFromU1toU2(const char* u1, const char* u2, double* factor, double* offset);
int AreUnitsHomogeneous(const char* u1, const char* u2);
DomainUnit* GetUnit(UnitsManager* manager, const char* name);
int GetConvFactAndBase(const char* unit, double* factor, double* offset, int* exponents);
int GetConvFact(const char* unit, double* factor, double* offset);
const char* GetConversionString(const DomainUnit* unit);
void InitUnitsManager(const char* directory);
void FreeAllUnitStuff(int code, int arg);

// The process-wide manager, or null while it is absent.
UnitsManager* GetUnitsManager(void);
// One conversion field: -1 refused, 0 identity, 1 a conversion.
int ExtractConvFact(const char* text, double* factor, double* offset);
}
