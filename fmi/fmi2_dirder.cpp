// Directional derivatives: every call asks the model for the dense A, B, C, D
// matrices of its linear analysis at the present time and states and combines
// the requested columns with the seed values.  The linear analysis hands back
// the matrices of its last linearisation while the point (time, states,
// inputs, discrete states, parameters, the submodels' branches) has not
// moved, so the calls of one Jacobian, one per seed, linearise only once.
#include <cmath>
#include <new>
#include <vector>

#include "fmi/fmi2_component.h"
#include "fmi/zelsys.h"
#include "runtime/generated_model.h"

namespace {

enum LinearizeResult { LINEARIZE_OK, LINEARIZE_SELECTION_FAILED, LINEARIZE_STATE_COUNT, LINEARIZE_FAILED };

// The one place where directional derivatives meet the model: makes the
// system current, selects the listed inputs and outputs (and every state) for
// the linear analysis and fills the dense A, B, C, D matrices, by columns, at
// the system's present time and states.  Runs as a recovery point: a fatal
// stop inside is a failure of the step it interrupted.  *nstate receives the
// number of states of the selection; LINEARIZE_STATE_COUNT when it is zero or
// not the expected one.
LinearizeResult Linearize(ZELSystem* sys, int ninput, int noutput, const int* inputs, const int* outputs,
                          int expectedStates, int* nstate, double* A, double* B, double* C, double* D) {
    SetGlobalSystem(sys);
    ZelsysRecoveryDepth depth(sys);
    try {
        if (setLADetailsFromIO(ninput, noutput, inputs, outputs, nstate) < 0) return LINEARIZE_SELECTION_FAILED;
    } catch (const ZelFatalStop& stop) {
        sys->exitStatus = stop.status;
        return LINEARIZE_SELECTION_FAILED;
    }
    if (*nstate == 0 || *nstate != expectedStates) return LINEARIZE_STATE_COUNT;
    try {
        if (!getPartialDerivatives(A, B, C, D)) return LINEARIZE_FAILED;
    } catch (const ZelFatalStop& stop) {
        sys->exitStatus = stop.status;
        return LINEARIZE_FAILED;
    }
    return LINEARIZE_OK;
}

}  // namespace

extern "C" fmi2Status fmi2GetDirectionalDerivative(fmi2Component comp, const fmi2ValueReference vUnknown_ref[],
                                                   size_t nUnknown, const fmi2ValueReference vKnown_ref[],
                                                   size_t nKnown, const fmi2Real dvKnown[], fmi2Real dvUnknown[]) {
    InternalComponent* c = static_cast<InternalComponent*>(comp);
    if (!c) return fmi2Fatal;
    constexpr const char* kName = "fmi2GetDirectionalDerivative";
    if (FmiRefusedInState(c, FMI_FN_GET_DIRECTIONAL_DERIVATIVE)) return fmi2Error;
    if (!FmiCheckArray(c, vUnknown_ref, nUnknown, kName) || !FmiCheckArray(c, dvUnknown, nUnknown, kName) ||
        !FmiCheckArray(c, vKnown_ref, nKnown, kName) || !FmiCheckArray(c, dvKnown, nKnown, kName))
        return fmi2Error;

    for (size_t i = 0; i < nUnknown; ++i) {
        const fmi2ValueReference r = vUnknown_ref[i];
        const unsigned index = VrIndexOf(r);
        const int ir = static_cast<int>(r), ii = static_cast<int>(index);
        if (VrKindOf(r) == VR_OUTPUT) {
            if (!VrBelow(index, c->noutput))
                return FmiFail(c, "%sfmi2GetDirectionalDerivative called with a wrong value reference (%d) for output %d",
                               ir, ii);
        } else if (VrKindOf(r) == VR_DERIVATIVE) {
            if (!VrBelow(index, c->nstate))
                return FmiFail(c,
                               "%sfmi2GetDirectionalDerivative called with a wrong value reference (%d) for state "
                               "variable derivative %d",
                               ir, ii);
        } else {
            return FmiFail(c, "%sfmi2GetDirectionalDerivative called with a wrong value reference (%d)", ir);
        }
    }
    for (size_t j = 0; j < nKnown; ++j) {
        const fmi2ValueReference r = vKnown_ref[j];
        const unsigned index = VrIndexOf(r);
        const int ir = static_cast<int>(r), ii = static_cast<int>(index);
        if (VrKindOf(r) == VR_INPUT) {
            if (!VrBelow(index, c->ninput))
                return FmiFail(c, "%sfmi2GetDirectionalDerivative called with a wrong value reference (%d) for input %d",
                               ir, ii);
        } else if (VrKindOf(r) == VR_STATE) {
            if (!VrBelow(index, c->nstate))
                return FmiFail(
                    c, "%sfmi2GetDirectionalDerivative called with a wrong value reference (%d) for state variable %d",
                    ir, ii);
        } else {
            return FmiFail(c, "%sfmi2GetDirectionalDerivative called with a wrong value reference (%d)", ir);
        }
    }

    const size_t ns = static_cast<size_t>(c->nstate), ni = static_cast<size_t>(c->ninput),
                 no = static_cast<size_t>(c->noutput);
    std::vector<double> A, B, C, D;
    std::vector<int> inp_idx, out_idx;
    struct Matrix {
        std::vector<double>* m;
        size_t n;
        const char* format;
    };
    for (const Matrix& m : {Matrix{&A, ns * ns, "%sfmi2GetDirectionalDerivative: error while allocation %d bytes for the A matrix"},
                            Matrix{&B, ns * ni, "%sfmi2GetDirectionalDerivative: error while allocation %d bytes for the B matrix"},
                            Matrix{&C, no * ns, "%sfmi2GetDirectionalDerivative: error while allocation %d bytes for the C matrix"},
                            Matrix{&D, no * ni, "%sfmi2GetDirectionalDerivative: error while allocation %d bytes for the D matrix"}}) {
        try {
            m.m->assign(m.n, 0.0);
        } catch (const std::bad_alloc&) {
            return FmiFail(c, m.format, static_cast<int>(m.n * sizeof(double)));
        }
    }
    try {
        inp_idx.resize(ni);
    } catch (const std::bad_alloc&) {
        return FmiFail(c, "%sfmi2GetDirectionalDerivative: error while allocation %d bytes for inp_idx",
                       static_cast<int>(ni * sizeof(int)));
    }
    try {
        out_idx.resize(no);
    } catch (const std::bad_alloc&) {
        return FmiFail(c, "%sfmi2GetDirectionalDerivative: error while allocation %d bytes for out_idx",
                       static_cast<int>(no * sizeof(int)));
    }

    return FmiGuarded(c, kName, [&]() -> fmi2Status {
        // The linear analysis perturbs the model: whatever happens below, the
        // next getter evaluates afresh instead of reading perturbed values.
        struct MarkDirty {
            InternalComponent* c;
            ~MarkDirty() { c->dirty = 1; }
        } markDirty{c};

        const int r = FmiEvalOnDemand(c);
        if (r == FMI_EVAL_ENDED) return FmiEndedDiscard(c, kName);
        if (r != 0)
            return FmiFail(c, "%sfmi2GetDirectionalDerivative: error while computing the Jacobian matrices "
                              "(setLADetailsFromIO)");
        // No linearisation around values that are not finite.
        if (FmiNonFiniteResult(c, kName, true)) return fmi2Error;

        for (size_t k = 0; k < ni; ++k) inp_idx[k] = static_cast<int>(k);
        for (size_t k = 0; k < no; ++k) out_idx[k] = static_cast<int>(k);
        int nstate = 0;
        switch (Linearize(c->system, c->ninput, c->noutput, inp_idx.data(), out_idx.data(), c->nstate, &nstate,
                          A.data(), B.data(), C.data(), D.data())) {
        case LINEARIZE_OK: break;
        case LINEARIZE_SELECTION_FAILED:
            return FmiFail(c, "%sfmi2GetDirectionalDerivative: error while computing the Jacobian matrices "
                              "(setLADetailsFromIO)");
        case LINEARIZE_STATE_COUNT:
            return FmiFail(c,
                           "%sfmi2GetDirectionalDerivative: inconsistent number of continuous-time state variables "
                           "(nstate=%d is different from comp->nstate=%d)",
                           nstate, c->nstate);
        case LINEARIZE_FAILED:
            return FmiFail(c, "%sfmi2GetDirectionalDerivative: error while computing the Jacobian matrices "
                              "(getPartialDerivatives)");
        }

        for (size_t i = 0; i < nUnknown; ++i) {
            const unsigned ui = VrIndexOf(vUnknown_ref[i]);
            const bool derivative = VrKindOf(vUnknown_ref[i]) == VR_DERIVATIVE;
            double sum = 0.0;
            for (size_t j = 0; j < nKnown; ++j) {
                const unsigned kj = VrIndexOf(vKnown_ref[j]);
                const bool state = VrKindOf(vKnown_ref[j]) == VR_STATE;
                double element;
                if (derivative)
                    element = state ? A[kj * ns + ui] : B[kj * ns + ui];
                else
                    element = state ? C[kj * no + ui] : D[kj * no + ui];
                sum += dvKnown[j] * element;
            }
            dvUnknown[i] = sum;
        }
        // A derivative that is not finite is not handed out with OK.
        for (size_t i = 0; i < nUnknown; ++i)
            if (!std::isfinite(dvUnknown[i]))
                return FmiFail(c, "%sfmi2GetDirectionalDerivative: the derivative of #r%d# is not a finite number at t= %25.18e",
                               static_cast<int>(vUnknown_ref[i]), c->time);
        return fmi2OK;
    });
}
