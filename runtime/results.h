// Output of a run that the runtime integrates itself: the binary results file
// (saved variables at print times, continuation runs and old final values),
// the in-memory results of a co-simulation slave, progress lines, the state
// titles, the step-control error counts and the performance-analyser file.
//
// Results file, all numbers little-endian:
//   int32 N      records written (rewritten after every record)
//   int32 S      n when every variable is saved, else -k (k saved variables)
//   int32[k]     only when S < 0: the saved variable numbers, ascending
//   N records    time, then the saved values (k + 1 or n + 1 doubles)
//   when S < 0:  a full record (time, all n values) after the last record,
//                overwritten by the next one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "runtime/zelsystem.h"

// Largest byte size the results file may reach (its counts are int32).
constexpr int64_t ZEL_RESULTS_LIMIT = 2147483647;

struct ZELResOutputRecord {
    std::vector<double> record;        // 2n + 2: one record and the full record after it
    std::vector<double> slave;         // records buffered by a slave system
    int32_t slaveCapacity;             // doubles; grows by 10n + 10
    int32_t slaveFillSelected;         // up to the end of the last selected record
    int32_t slaveFillFull;             // including the trailing full record
    int32_t recordsFlushed;
    int64_t lastConsoleFlushMs;        // wall clock (platform clock) of the last stream flush
    double lastOutputTime;
    int32_t position;                  // write position, doubles after the header
    int32_t recordCount;               // N
    int fd;                            // results file, -1 when closed
    int32_t disabled;
    int32_t headerSize;                // bytes
    int32_t nSaved;                    // k
    std::vector<int32_t> saveFlags;    // n
    int32_t n;                         // number of model variables
    std::vector<double> residual;      // scratch of the implicit output evaluation
};

// The automatic linear analysis as the performance-analyser file needs it.
// Its owner attaches the three functions once, before the systems that use
// them are made; until then the analysis is never active and the other two
// do nothing.
struct ZelAutoLinearAnalysis {
    int (*isActive)(void);
    void (*init)(double tstart, double tfinal);
    void (*finalize)(void);
};

extern "C" {
int ZelAttachAutoLinearAnalysis(ZelAutoLinearAnalysis hooks);

// results-output record (the system record's constructor hook) and its release
ZELResOutputRecord* InitZELResOutput(int n);
void FreeZELResOutput(ZELResOutputRecord* rec);

// results file
int ZelReadFile(ZELSystem* sys, double* tstart, void* unused);
int InitSaveFlags(ZELSystem* sys);
void GetOldValues(ZELSystem* sys, double* time, void* unused, int* found);
void ZELResOutput(ZELSystem* sys, double t, double* y, double* yp, int* flag);
void ZELResOutputResults(ZELSystem* sys, double t);
void ZELResOutputResultsSlave(ZELSystem* sys, double t);
void ZELResFlushResultsSlave(ZELSystem* sys);
void ResetPositionCount(ZELSystem* sys);
int CloseResultsFile(ZELSystem* sys);

// state titles and step-control counts
void PrintStateTitle(FILE* stream, int i);
void SummarizeErrors(ZELSystem* sys);
void WriteErrorCount(ZELSystem* sys, int final);

// performance-analyser file
void PerfAnalyzer_Init(ZELSystem* sys, double tstart, double tfinal);
void PerfAnalyzer_SaveStateCount(ZELSystem* sys);
void PerfAnalyzer_SaveDiscontinuities(ZELSystem* sys);
int PerfAnalyzer_Close(ZELSystem* sys);
void PerfAnalyzer_CloseAtEnd(int code, int arg);
}
