// The linear-analysis selection: which states take part (free) or are held
// (fixed), which model variables act as controls and as observers, and the
// requested analysis times.  Each system keeps its own selection; these
// functions work on the current system's (none: an empty selection, and the
// setters change nothing), and each setter call replaces it.
#pragma once

extern "C" {
int ThereIsLA(void);
int GetLAState(int index);        // 1 free, 0 fixed (0 outside the selection)
int GetLAControl(int index);      // model-variable number of control `index` (-1 outside)
int GetLAObserver(int index);     // model-variable number of observer `index` (-1 outside)
void GetNumbers(int* numFixed, int* numControl, int* numObserver, int* numStates, double* rtol, double* atol,
                double* trange);

// Selection from the unit's inputs and outputs: all states free, the chosen
// inputs as controls and the chosen outputs as observers, in the given order.
// 0, or -1 with an empty selection.
int SetLADetailsFromIO(int nStates, int nImplicit, int nInputs, int nOutputs, int nChosenInputs,
                       int nChosenOutputs, const int* chosenInputs, const int* chosenOutputs,
                       const int* inputVarNums, const int* outputVarNums, double t, double rtol, double atol,
                       double trange);

// Selection and analysis times from a request file.
void SetLADetails(const char* path, int nStates, int nVariables, double t, double rtol, double atol,
                  double trange);

// The requested analysis time reached at t, or 1e30.
double CheckForLATime(double t);

int LA_cmp(const double* a, const double* b);

// The automatic linear analysis of the current system: whether it runs, its
// switch (mode 0 switches it off), its start and its end.
int ALA_IsActive(void);
void ALA_Setparam(unsigned int mode, int eigenFile, double interval);
void ALA_Init(double tstart, double tfinal);
void ALA_Finalize(void);
}
