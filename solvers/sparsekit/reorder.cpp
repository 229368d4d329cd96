// Breadth-first level structures on the graph of a CSR pattern (neighbours of
// node i = column indices of row i), their reversal, pseudo-peripheral
// search and stripe partitions.  The mask doubles as the visited mark: a
// listed node has mask 0 during a traversal and gets maskval back at its end.
#include "solvers/sparsekit/sparsekit.h"

extern "C" {

void add_lvst__(int32_t* istart, int32_t* iend, const int32_t* /*nlev*/, int32_t* riord,
                const int32_t* ja, const int32_t* ia, int32_t* mask, const int32_t* maskval)
{
    int32_t nod = *iend;
    for (int32_t ir = *istart + 1; ir <= *iend; ++ir) {
        const int32_t i = riord[ir - 1];
        for (int32_t k = ia[i - 1]; k < ia[i]; ++k) {
            const int32_t j = ja[k - 1];
            if (mask[j - 1] == *maskval) {
                mask[j - 1] = 0;
                riord[nod++] = j;
            }
        }
    }
    *istart = *iend;
    *iend = nod;
}

void bfs_(const int32_t* n, const int32_t* ja, const int32_t* ia, const int32_t* nfirst,
          const int32_t* iperm, int32_t* mask, const int32_t* maskval, int32_t* riord,
          int32_t* levels, int32_t* nlev)
{
    const bool natural = iperm[0] == 0;
    *nlev = 0;
    int32_t istart = 0, iend = *nfirst, ii = 0;
    for (int32_t j = 1; j <= *nfirst; ++j) mask[riord[j - 1] - 1] = 0;
    for (;;) {
        // Levels of the current component.
        do {
            ++*nlev;
            levels[*nlev - 1] = istart + 1;
            add_lvst__(&istart, &iend, nlev, riord, ja, ia, mask, maskval);
        } while (istart < iend);
        // Next admitted node in the start order opens a new component.
        int32_t start = 0;
        while (start == 0 && ++ii <= *n) {
            const int32_t j = natural ? ii : iperm[ii - 1];
            if (mask[j - 1] == *maskval) start = j;
        }
        if (start == 0) break;
        riord[iend++] = start;
        mask[start - 1] = 0;
    }
    levels[*nlev] = iend + 1;
    for (int32_t j = 1; j <= iend; ++j) mask[riord[j - 1] - 1] = *maskval;
}

void rversp_(const int32_t* n, int32_t* riord)
{
    for (int32_t j = 1; j <= *n / 2; ++j) {
        const int32_t t = riord[j - 1];
        riord[j - 1] = riord[*n - j];
        riord[*n - j] = t;
    }
}

int32_t maskdeg_(const int32_t* ja, const int32_t* ia, const int32_t* nod, const int32_t* mask,
                 const int32_t* maskval)
{
    int32_t deg = 0;
    for (int32_t k = ia[*nod - 1]; k < ia[*nod]; ++k)
        if (mask[ja[k - 1] - 1] == *maskval) ++deg;
    return deg;
}

void perphn_(const int32_t* n, const int32_t* ja, const int32_t* ia, int32_t* init,
             int32_t* mask, const int32_t* maskval, int32_t* nlev, int32_t* riord,
             int32_t* levels)
{
    const int32_t one = 1, natural = 0;
    int32_t best = 0;
    for (;;) {
        riord[0] = *init;
        bfs_(n, ja, ia, &one, &natural, mask, maskval, riord, levels, nlev);
        if (*nlev <= best) return;
        // Smallest masked degree in the last level; the first of equals wins.
        int32_t deg = *n + 1;
        for (int32_t j = levels[*nlev - 1]; j < levels[*nlev]; ++j) {
            const int32_t nod = riord[j - 1];
            const int32_t d = maskdeg_(ja, ia, &nod, mask, maskval);
            if (d < deg) {
                *init = nod;
                deg = d;
            }
        }
        best = *nlev;
    }
}

void stripes_(const int32_t* nlev, const int32_t* riord, const int32_t* levels, const int32_t* ip,
              int32_t* map, int32_t* mapptr, int32_t* ndom)
{
    auto atLeastOne = [](int32_t v) { return v > 1 ? v : 1; };
    const int32_t nsiz = levels[*nlev] - levels[0];
    int32_t ib = 1, dom = 1, count = 0;
    int32_t psiz = (nsiz - ib) / atLeastOne(*ip - dom + 1) + 1;
    mapptr[0] = ib;
    for (int32_t ilev = 1; ilev <= *nlev; ++ilev)
        for (int32_t k = levels[ilev - 1]; k < levels[ilev]; ++k) {
            map[ib - 1] = riord[k - 1];
            ++ib;
            ++count;
            if (count >= psiz || k >= nsiz) {
                ++dom;
                mapptr[dom - 1] = ib;
                psiz = (nsiz - ib) / atLeastOne(*ip - dom + 1) + 1;
                count = 0;
            }
        }
    *ndom = dom - 1;
}

void dblstr_(const int32_t* n, const int32_t* ja, const int32_t* ia, const int32_t* ip1,
             const int32_t* ip2, int32_t* nfirst, int32_t* riord, int32_t* ndom, int32_t* map,
             int32_t* mapptr, int32_t* mask, int32_t* levels, int32_t* iwk)
{
    const int32_t one = 1, natural = 0;
    for (int32_t j = 1; j <= *n; ++j) mask[j - 1] = 1;
    int32_t nlev = 0;
    bfs_(n, ja, ia, nfirst, &natural, mask, &one, riord, levels, &nlev);
    stripes_(&nlev, riord, levels, ip1, map, mapptr, ndom);
    if (*ip2 == 1) return;

    // First-stage domains into iwk: iwk(d) points at the domain's first node.
    const int32_t ndp = *ndom;
    for (int32_t d = 1; d <= ndp + 1; ++d) iwk[d - 1] = ndp + 1 + mapptr[d - 1];
    for (int32_t k = 1; k < mapptr[ndp]; ++k) iwk[ndp + k] = map[k - 1];
    for (int32_t d = 1; d <= ndp; ++d)
        for (int32_t k = mapptr[d - 1]; k < mapptr[d]; ++k) mask[map[k - 1] - 1] = d;

    // Each domain cut again along its own level structure.  The traversal
    // scans all n labels for restarts, so that nodes of a domain that cannot
    // be reached from its start node inside the domain are listed as well.
    int32_t total = 0;
    for (int32_t d = 1; d <= ndp; ++d) {
        int32_t init = iwk[iwk[d - 1] - 1];
        *nfirst = 1;
        perphn_(n, ja, ia, &init, mask, &d, &nlev, riord, levels);
        const int32_t next = mapptr[total];
        int32_t domains = 0;
        stripes_(&nlev, riord, levels, ip2, map + next - 1, mapptr + total, &domains);
        for (int32_t k = total + 1; k <= total + domains + 1; ++k) mapptr[k - 1] += next - 1;
        total += domains;
    }
    *ndom = total;
}

}  // extern "C"
