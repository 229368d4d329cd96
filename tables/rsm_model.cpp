// Response-surface records: creation, evaluation (values, first and second
// derivatives) and release.  Reading the files is in rsm_read.cpp.
#include "tables/rsm_model.h"

#include <cstdio>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "runtime/messages.h"
#include "runtime/zelsystem.h"
#include "runtime/handle_table.h"

namespace {

struct ResponseSurfaceModel {
    int32_t type = -1;
    int32_t n = 0;
    int32_t m = 0;
    std::vector<std::string> factorNames;    // empty when none were given
    std::vector<std::string> responseNames;
    std::vector<std::vector<double>> blocks; // R*W numbers per response
    std::vector<double> work;                // u, or the monomials of one order
    int32_t R = 0;
    int32_t W = 0;
    // Order p: powers[k][j] is the power of x_(k+1) in monomial j.  Monomial j
    // is monomial parent[j] times x_last[j] (last[j] = 0 only for the constant),
    // so that the monomials of any order are built without powers or division.
    std::vector<std::vector<int32_t>> powers;
    std::vector<int32_t> parent;
    std::vector<int32_t> last;
    int32_t handle = -1;

    bool Polynomial() const { return type >= 3; }
};

HandleTable<ResponseSurfaceModel> rsm_list(HandleReuse::FreedEntry);

// A freed record is refused as one never created; freeing it again does nothing.
constexpr HandleMessages kUseMessages = {"\n\nCall to %s with invalid index %d\n",
                                         "\n\nCall to %s with invalid index %d\n", nullptr, false};
constexpr HandleMessages kFreeMessages = {"\n\nCall to %s with invalid index %d\n", nullptr, nullptr, false};

// Number of monomials of degree up to p in n inputs, (n+p)!/(n! p!); -1 when
// it does not fit an int32.
int64_t MonomialCount(int64_t n, int64_t p) {
    if (n < 0 || p < 0 || n > INT32_MAX || p > INT32_MAX) return -1;
    if (p > n) std::swap(n, p);
    int64_t c = 1;
    for (int64_t i = 1; i <= p; ++i) {
        // c is C(n+i-1, i-1) <= INT32_MAX and n+i < 2^32, so the product is
        // below 2^63; the division is exact.
        const int64_t next = c * (n + i) / i;
        if (next > INT32_MAX) return -1;
        c = next;
    }
    return c;
}

// Rows R and columns W of a model, or false when the sizes do not fit.
bool ModelSizes(int32_t type, int32_t n, int32_t& R, int32_t& W) {
    if (n < 1) return false;
    if (type >= 3) {
        int64_t c = MonomialCount(n, type);
        if (c < 0) return false;
        R = static_cast<int32_t>(c);
        W = 1;
    } else {
        if (n >= 46340) return false;  // (n+1)^2 numbers per block must fit an int32
        R = W = n + 1;
    }
    return true;
}

// The monomial walk of order p: non-decreasing index sequences of length p
// over 0..n in lexicographic order.
void BuildMonomials(ResponseSurfaceModel& s) {
    const int32_t n = s.n, p = s.type;
    s.powers.assign(static_cast<size_t>(n), std::vector<int32_t>(static_cast<size_t>(s.R), 0));
    s.parent.assign(static_cast<size_t>(s.R), 0);
    s.last.assign(static_cast<size_t>(s.R), 0);
    std::map<std::vector<int32_t>, int32_t> rank;
    std::vector<int32_t> seq(static_cast<size_t>(p), 0);
    for (int32_t j = 0; j < s.R; ++j) {
        rank[seq] = j;
        for (int32_t v : seq)
            if (v > 0) ++s.powers[static_cast<size_t>(v - 1)][static_cast<size_t>(j)];
        s.last[static_cast<size_t>(j)] = seq.back();
        // Parent: the last factor dropped, a constant put in front; it comes
        // earlier in the order, so its rank is known.
        std::vector<int32_t> par(static_cast<size_t>(p), 0);
        for (int32_t i = 1; i < p; ++i) par[static_cast<size_t>(i)] = seq[static_cast<size_t>(i - 1)];
        auto it = rank.find(par);
        s.parent[static_cast<size_t>(j)] = it != rank.end() ? it->second : 0;
        // Next sequence: raise the rightmost entry below n, copy it rightwards.
        int32_t i = p - 1;
        while (i >= 0 && seq[static_cast<size_t>(i)] == n) --i;
        if (i < 0) break;
        const int32_t v = seq[static_cast<size_t>(i)] + 1;
        for (int32_t t = i; t < p; ++t) seq[static_cast<size_t>(t)] = v;
    }
}

// Fills the work vector with the monomials of degree up to q (the first
// MonomialCount(n, q) monomials of the order-p walk).
void CreateRsmNewInputVector(ResponseSurfaceModel& s, const double* x, int32_t q) {
    const int32_t count = static_cast<int32_t>(MonomialCount(s.n, q));
    double* w = s.work.data();
    w[0] = 1.0;
    for (int32_t j = 1; j < count; ++j)
        w[j] = w[s.parent[static_cast<size_t>(j)]] * x[s.last[static_cast<size_t>(j)] - 1];
}

void FillQuadraticVector(ResponseSurfaceModel& s, const double* x) {
    s.work[0] = 1.0;
    for (int32_t k = 0; k < s.n; ++k) s.work[static_cast<size_t>(k + 1)] = x[k];
}

// One response's value from the filled work vector.
double Value(const ResponseSurfaceModel& s, int32_t r) {
    const std::vector<double>& c = s.blocks[static_cast<size_t>(r)];
    const double* w = s.work.data();
    double sum = 0.0;
    if (s.Polynomial()) {
        for (int32_t j = 0; j < s.R; ++j) sum += c[static_cast<size_t>(j)] * w[j];
        return sum;
    }
    const int32_t W = s.W;
    for (int32_t i = 0; i < W; ++i)
        for (int32_t j = 0; j < W; ++j) sum += c[static_cast<size_t>(i * W + j)] * w[i] * w[j];
    return sum;
}

// d/dx_k (k 0-based); the work vector holds u or the monomials of order p-1.
double FirstDerivative(const ResponseSurfaceModel& s, int32_t r, int32_t k) {
    const std::vector<double>& c = s.blocks[static_cast<size_t>(r)];
    const double* w = s.work.data();
    double sum = 0.0;
    if (s.Polynomial()) {
        const std::vector<int32_t>& a = s.powers[static_cast<size_t>(k)];
        int32_t i = 0;
        for (int32_t j = 0; j < s.R; ++j) {
            const int32_t ak = a[static_cast<size_t>(j)];
            if (ak > 0) sum += c[static_cast<size_t>(j)] * ak * w[i++];
        }
        return sum;
    }
    const int32_t W = s.W, row = k + 1;
    for (int32_t i = 0; i < W; ++i)
        sum += (c[static_cast<size_t>(row * W + i)] + c[static_cast<size_t>(i * W + row)]) * w[i];
    return sum;
}

// d2/dx_k dx_l (0-based); the work vector holds the monomials of order p-2.
double SecondDerivative(const ResponseSurfaceModel& s, int32_t r, int32_t k, int32_t l) {
    const std::vector<double>& c = s.blocks[static_cast<size_t>(r)];
    if (!s.Polynomial()) {
        const int32_t W = s.W;
        return c[static_cast<size_t>((k + 1) * W + l + 1)] + c[static_cast<size_t>((l + 1) * W + k + 1)];
    }
    const double* w = s.work.data();
    const std::vector<int32_t>& ak = s.powers[static_cast<size_t>(k)];
    const std::vector<int32_t>& al = s.powers[static_cast<size_t>(l)];
    double sum = 0.0;
    int32_t i = 0;
    for (int32_t j = 0; j < s.R; ++j) {
        const int32_t a = ak[static_cast<size_t>(j)], b = al[static_cast<size_t>(j)];
        if (k != l) {
            if (a * b != 0) sum += c[static_cast<size_t>(j)] * a * b * w[i++];
        } else if (a >= 2) {
            sum += c[static_cast<size_t>(j)] * a * (a - 1) * w[i++];
        }
    }
    return sum;
}

// The record of a handle and the checked response, or null after the message
// of the routine.
ResponseSurfaceModel* Checked(const char* routine, const int32_t* h, const int32_t* r, const void* x,
                              const void* out) {
    ResponseSurfaceModel* found = rsm_list.Checked(h ? *h : -1, routine, kUseMessages);
    if (!found) return nullptr;
    ResponseSurfaceModel& s = *found;
    const int32_t rv = r ? *r : 0;
    if (rv != -1 && (rv < 1 || rv > s.m)) {
        zelfprintf(stderr, "\n\nCall to %s with invalid response index %d\n", routine, rv);
        return nullptr;
    }
    if (!x || !out) {
        zelfprintf(stderr, "\n\nCall to %s without inputs or outputs\n", routine);
        return nullptr;
    }
    return &s;
}

void ResponseRange(const ResponseSurfaceModel& s, int32_t r, int32_t& first, int32_t& end) {
    first = r == -1 ? 0 : r - 1;
    end = r == -1 ? s.m : r;
}

void FillForOrder(ResponseSurfaceModel& s, const double* x, int32_t drop) {
    if (s.Polynomial()) CreateRsmNewInputVector(s, x, s.type - drop);
    else FillQuadraticVector(s, x);
}

// Prepares the inputs for the given derivative order, then calls each(i) for
// every response the request r selects (-1: all of them), in order.
template <class Each>
void ForEachResponse(ResponseSurfaceModel& s, int32_t r, const double* x, int32_t order, Each each) {
    FillForOrder(s, x, order);
    int32_t first, end;
    ResponseRange(s, r, first, end);
    for (int32_t i = first; i < end; ++i) each(i);
}

}  // namespace

extern "C" {

int32_t rsmGetNewInputDim(int32_t n, int32_t p) {
    const int64_t c = MonomialCount(n, p);
    return c < 0 ? -1 : static_cast<int32_t>(c - 1);
}

int32_t rsminit_(int32_t* type, int32_t* n, int32_t* m, double*** blocks, char** factorNames,
                 char** responseNames) {
    const int32_t tv = type ? *type : -1, nv = n ? *n : 0, mv = m ? *m : 0;
    int32_t R = 0, W = 0;
    bool ok = nv >= 1 && mv >= 1 && blocks && ModelSizes(tv, nv, R, W);
    for (int32_t r = 0; ok && r < mv; ++r)
        if (!blocks[r]) ok = false;
    if (ok && static_cast<int64_t>(mv) * R * W > INT32_MAX) ok = false;
    if (!ok) {
        zelfprintf(stderr, "\nUnable to initialize response surface.\n");
        return -1;
    }
    int32_t h = -1;
    try {
        h = rsm_list.Add(ResponseSurfaceModel());
        ResponseSurfaceModel s;
        s.type = tv;
        s.n = nv;
        s.m = mv;
        s.R = R;
        s.W = W;
        s.handle = h;
        if (s.Polynomial()) BuildMonomials(s);
        s.work.assign(static_cast<size_t>(R > W ? R : W), 0.0);
        if (factorNames)
            for (int32_t k = 0; k < nv; ++k) s.factorNames.emplace_back(factorNames[k] ? factorNames[k] : "");
        if (responseNames)
            for (int32_t r = 0; r < mv; ++r) s.responseNames.emplace_back(responseNames[r] ? responseNames[r] : "");
        s.blocks.resize(static_cast<size_t>(mv));
        for (int32_t r = 0; r < mv; ++r) {
            std::vector<double>& b = s.blocks[static_cast<size_t>(r)];
            b.assign(static_cast<size_t>(R) * static_cast<size_t>(W), 0.0);
            for (int32_t i = 0; i < R; ++i) {
                const double* row = blocks[r][i];
                if (!row) continue;
                for (int32_t j = 0; j < W; ++j) b[static_cast<size_t>(i * W + j)] = row[j];
            }
        }
        rsm_list[h] = std::move(s);
    } catch (const std::bad_alloc&) {
        if (h >= 0) rsm_list.Free(h, "rsminit", kFreeMessages);
        zelfprintf(stderr, "\nUnable to initialize response surface.\n");
        MemoryError("CreateRsmSpace");
    }
    return h;
}

int32_t rsmeval_(int32_t* h, int32_t* r, double* x, double* out) {
    ResponseSurfaceModel* s = Checked("rsmeval", h, r, x, out);
    if (!s) return 0;
    ForEachResponse(*s, *r, x, 0, [&](int32_t i) { *out++ = Value(*s, i); });
    return 1;
}

int32_t rsmevald_(int32_t* h, int32_t* r, int32_t* k, double* x, double* out) {
    ResponseSurfaceModel* s = Checked("rsmevald", h, r, x, out);
    if (!s) return 0;
    const int32_t kv = k ? *k : 0;
    if (kv < 1 || kv > s->n) {
        zelfprintf(stderr, "\n\nCall to rsmevald with invalid axis direction %d\n", kv);
        return 0;
    }
    ForEachResponse(*s, *r, x, 1, [&](int32_t i) { *out++ = FirstDerivative(*s, i, kv - 1); });
    return 1;
}

int32_t rsmevald2_(int32_t* h, int32_t* r, int32_t* kl, double* x, double* out) {
    ResponseSurfaceModel* s = Checked("rsmevald2", h, r, x, out);
    if (!s) return 0;
    const int32_t k = kl ? kl[0] : 0;
    if (k < 1 || k > s->n) {
        zelfprintf(stderr, "\n\nCall to rsmevald2 with invalid first axis direction %d\n", k);
        return 0;
    }
    const int32_t l = kl[1];
    if (l < 1 || l > s->n) {
        zelfprintf(stderr, "\n\nCall to rsmevald2 with invalid second axis direction %d\n", l);
        return 0;
    }
    ForEachResponse(*s, *r, x, 2, [&](int32_t i) { *out++ = SecondDerivative(*s, i, k - 1, l - 1); });
    return 1;
}

int32_t rsmevalalld_(int32_t* h, int32_t* r, double* x, double* out) {
    ResponseSurfaceModel* s = Checked("rsmevalalld", h, r, x, out);
    if (!s) return 0;
    ForEachResponse(*s, *r, x, 1, [&](int32_t i) {
        for (int32_t k = 0; k < s->n; ++k) *out++ = FirstDerivative(*s, i, k);
    });
    return 1;
}

int32_t rsmevalalld2_(int32_t* h, int32_t* r, double* x, double* out) {
    ResponseSurfaceModel* s = Checked("rsmevalalld2", h, r, x, out);
    if (!s) return 0;
    ForEachResponse(*s, *r, x, 2, [&](int32_t i) {
        for (int32_t k = 0; k < s->n; ++k)
            for (int32_t l = k; l < s->n; ++l) *out++ = SecondDerivative(*s, i, k, l);
    });
    return 1;
}

void rsmfree_(int32_t* h) { rsm_list.Free(h ? *h : -1, "rsmfree", kFreeMessages); }

void FreeAllRSM(void) { rsm_list.Clear(); }

}  // extern "C"
