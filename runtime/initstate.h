// The initial-state register: submodels declare which continuous states may
// be overridden and under which label, other parties post set requests
// (label, value), callbacks ask to be told about changed labels.  After the
// model's initialisation the register is applied to the state array.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/zelsystem.h"

// A map from int keys to lists of int values kept in insertion order.
struct multimapIntInt {
    int32_t nKeys;
    int32_t nEntries;
    int32_t* keys;       // in first-insertion order
    int32_t* first;      // first entry of each key
    int32_t* last;       // last entry of each key
    int32_t* next;       // next entry of each entry, -1 ends a list
    int32_t* value;      // value of each entry
};

using RegisterCallbackFunc = void (*)(void*, void*, void*, void*, void*, void*, double*);

// Declared variables: a state that may be set under a label.
struct RegisterVariables {
    char** label;
    int32_t* stateIndex;   // -1 when the declared address is not in the state array
    int32_t* flags;        // 1: at most one request may target its state
    char** freeText;
    int32_t count;
};

// Set requests: (label, value).
struct RegisterRequests {
    char** label;
    double* value;
    int32_t* flags;        // 1: at most one target, 2: at least one target
    char** freeText;
    int32_t count;
};

struct RegisterCallbackWords {
    void* w[6];
};

// Callbacks told about requests that touched their labels.
struct RegisterCallbacks {
    char*** labels;        // NULL-terminated lists
    RegisterCallbackFunc* function;
    RegisterCallbackWords* words;
    int32_t* nStates;
    int32_t** stateIndex;
    char** freeText;
    int32_t count;
};

struct InitialStateRegister {
    RegisterVariables* declared;
    RegisterRequests* requests;
    RegisterCallbacks* callbacks;
};

extern "C" {
// Slot number of the register, -1 until the first registration looks it up.
extern std::atomic<int> INITIAL_STATE_REGISTER_PROP_IDX;   // looked up by whichever thread comes first

// Registration (a NULL system means the current one).  Each returns the
// register's copy of the free text.
char* declareRegisterVariable(ZELSystem* sys, const char* label, double* state, int flags, const char* freeText);
char* setRegisterValue(ZELSystem* sys, const char* label, double value, int flags, const char* freeText);
char* requestCallbackAfterChanges(ZELSystem* sys, const char* const* labels, RegisterCallbackFunc function,
                                  void* w1, void* w2, void* w3, void* w4, void* w5, void* w6,
                                  double* const* states, const char* freeText);

int registerSetReadAtMostOnce(int flags);
int registerClearReadAtMostOnce(int flags);
int registerReadAtMostOnce(int flags);
int registerSetReadAtLeastOnce(int flags);
int registerClearReadAtLeastOnce(int flags);
int registerReadAtLeastOnce(int flags);

InitialStateRegister* getIsreg(ZELSystem* sys);
RegisterVariables* getSvreg(ZELSystem* sys);
RegisterRequests* getOwreg(ZELSystem* sys);
RegisterCallbacks* getCbreg(ZELSystem* sys);
char* getCopyOfString(const char* text, int atEnd);
void freePointerAtEnd(int code, void* ptr);
void freeRegister(void);

// Applies the requests to y; flags bit 1 prints the report even when all is
// well.  Problems end the run with ZelExit(0) after the report.
int OverloadStatesWithRegister(ZELSystem* sys, double* y, int flags);

// Multimap.
void initMultimapIntInt(multimapIntInt* map);
void clearMultimapIntInt(multimapIntInt* map);
void insertMultimapIntInt(multimapIntInt* map, int key, int value);
void findMultimapIntInt(const multimapIntInt* map, int key, int* count, int* dest);
int countMultimapIntInt(const multimapIntInt* map, int key);
void keyMultimapIntInt(const multimapIntInt* map, int* count, int* dest);
int keySizeMultimapIntInt(const multimapIntInt* map);
int sizeMultimapIntInt(const multimapIntInt* map);
int getKeyIndex(const multimapIntInt* map, int key);
void growKey(multimapIntInt* map);
void growEntry(multimapIntInt* map);
}
