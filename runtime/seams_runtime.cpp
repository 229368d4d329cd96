// Least forms of records that later work completes.  Each block is removed by
// the change that builds the real one in its own file.
#include <cstdlib>
#include "runtime/subrecords.h"

// results output: the results file is not written yet
struct ZELResOutputRecord { int n; };
extern "C" {
ZELResOutputRecord* InitZELResOutput(int n) {
    auto* r = static_cast<ZELResOutputRecord*>(std::calloc(1, sizeof(ZELResOutputRecord)));
    if (r) r->n = n;
    return r;
}
void FreeZELResOutput(ZELResOutputRecord* rec) { std::free(rec); }
void ZELResOutput(ZELSystem*, double, double*, double*, int*) {}
void ZELResOutputResults(ZELSystem*, double) {}
void ZELResOutputResultsSlave(ZELSystem*, double) {}
void ZELResFlushResultsSlave(ZELSystem*) {}
int ZelReadFile(ZELSystem*, double*, void*) { return 0; }
int CloseResultsFile(ZELSystem*) { return -1; }
}

// model object: release and variable clean-up of a record whose arrays were
// allocated with calloc (the model object's own file replaces these).
extern "C" {
int deleteModel(ZelModel** model) {
    if (!model || !*model) return 0;
    ZelModel* m = *model;
    if (m->textParams && m->def) {
        for (int i = 0; i < m->def->nText; ++i) std::free(m->textParams[i]);
    }
    std::free(m->variables);
    std::free(m->inputs);
    std::free(m->outputs);
    std::free(m->paramStatus);
    std::free(m->realParams);
    std::free(m->intParams);
    std::free(m->textParams);
    std::free(m->stateInit);
    std::free(m->discreteInit);
    std::free(m->fixedInit);
    std::free(m->realStore);
    std::free(m->intStore);
    std::free(m->ptrStore);
    std::free(m->scratch);
    std::free(m);
    *model = nullptr;
    return 0;
}

int modelCleanVar(ZelModel* m) {
    if (!m || !m->def) return 0;
    for (int i = 0; m->variables && i < m->def->nVariables; ++i) m->variables[i] = 0.0;
    for (int i = 0; m->inputs && i < m->def->nInputs; ++i) m->inputs[i] = 0.0;
    for (int i = 0; m->outputs && i < m->def->nOutputs; ++i) m->outputs[i] = 0.0;
    return 0;
}
}

// automatic-linear-analysis study: released with the system record.  Weak so
// that the linear-analysis library's own release, defined beside
// new_ALA_STUDY, takes precedence; this form fits the calloc'ed stand-in.
extern "C" __attribute__((weak)) void delete_ALA_STUDY(ALA_STUDY* study) { std::free(study); }
