// Sparse-matrix kernels: hand-made edge cases and seeded random matrices
// compared against a dense reference built by a plain scan.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "test_sparsekit_util.h"

using sktest::Csr;
using sktest::Dense;

namespace {

// A 3x4 fixture with sorted rows:
//   [ 1 0 2 0 ]
//   [ 0 0 0 0 ]   (empty row)
//   [ 3 4 0 5 ]
Csr fixture34()
{
    return Csr{3, 4, {1, 2, 3, 4, 5}, {1, 3, 1, 2, 4}, {1, 3, 3, 6}};
}

void expectSameDense(const Dense& x, const Dense& y, double tol = 0.0)
{
    ASSERT_EQ(x.nrow, y.nrow);
    ASSERT_EQ(x.ncol, y.ncol);
    for (int32_t i = 1; i <= x.nrow; ++i)
        for (int32_t j = 1; j <= x.ncol; ++j) EXPECT_NEAR(x(i, j), y(i, j), tol) << i << "," << j;
}

}  // namespace

// n = 0: pointer arrays built from scratch become (1) (or ipos), copies copy
// it, and no value or index array is touched (each holds a sentinel).
TEST(SparseKernels, EmptyMatrixWritesOnlyThePointerEntry)
{
    const int32_t zero = 0, one = 1, ipos = 7, nzmax = 5;
    const int32_t ia0[1] = {1};
    double a[1] = {9.0}, ao[1] = {9.0};
    int32_t ja[1] = {9}, jao[1] = {9}, iw[1] = {9}, ierr = 99, ptr[1];
    auto untouched = [&]() {
        EXPECT_EQ(a[0], 9.0);
        EXPECT_EQ(ao[0], 9.0);
        EXPECT_EQ(ja[0], 9);
        EXPECT_EQ(jao[0], 9);
    };
    ptr[0] = -3;
    coocsr_(&zero, &zero, a, ja, ja, ao, jao, ptr);
    EXPECT_EQ(ptr[0], 1);
    int32_t iac[1] = {-3}, iwk[1] = {-3};
    coicsr_(&zero, &zero, &one, a, ja, iac, iwk);
    EXPECT_EQ(iac[0], 1);
    ptr[0] = -3;
    rperm_(&zero, a, ja, ia0, ao, jao, ptr, ja, &one);
    EXPECT_EQ(ptr[0], 1);
    ptr[0] = -3;
    aplb_(&zero, &zero, &one, a, ja, ia0, a, ja, ia0, ao, jao, ptr, &nzmax, iw, &ierr);
    EXPECT_EQ(ptr[0], 1);
    EXPECT_EQ(ierr, 0);
    ptr[0] = -3;
    aplb1_(&zero, &zero, &one, a, ja, ia0, a, ja, ia0, ao, jao, ptr, &nzmax, &ierr);
    EXPECT_EQ(ptr[0], 1);
    ptr[0] = -3;
    const double s = 2.0;
    aplsb_(&zero, &zero, a, ja, ia0, &s, a, ja, ia0, ao, jao, ptr, &nzmax, &ierr);
    EXPECT_EQ(ptr[0], 1);
    ptr[0] = -3;
    int32_t idiag = 0, ind[1] = {-3}, ioff[1] = {9};
    const int32_t job11 = 11;
    csrdia_(&zero, &idiag, &job11, a, ja, ia0, &one, ao, ioff, ao, jao, ptr, ind);
    EXPECT_EQ(ptr[0], 1);
    EXPECT_EQ(idiag, 0);
    ptr[0] = -3;
    csrcsc2_(&zero, &zero, &one, &ipos, a, ja, ia0, ao, jao, ptr);
    EXPECT_EQ(ptr[0], ipos);
    ptr[0] = -3;
    atob_(&zero, a, ja, ia0, ao, jao, ptr);
    EXPECT_EQ(ptr[0], 1);
    ptr[0] = -3;
    cperm_(&zero, a, ja, ia0, ao, jao, ptr, ja, &one);
    EXPECT_EQ(ptr[0], 1);
    double x[1] = {9.0};
    int32_t perm[1] = {9};
    dvperm_(&zero, x, perm);
    EXPECT_EQ(x[0], 9.0);
    untouched();
}

// Triples (2,3,x) then (2,3,y) stay two entries in that order; row 1 and
// row 3 are empty.  Hand-derived pointers (1, 1, 3, 3).
TEST(SparseKernels, CooToCsrIsStableAndKeepsDuplicatesAndEmptyRows)
{
    const int32_t nrow = 3, nnz = 2;
    const double a[] = {10.0, 20.0};
    const int32_t ir[] = {2, 2}, jc[] = {3, 3};
    double ao[2];
    int32_t jao[2], iao[4];
    coocsr_(&nrow, &nnz, a, ir, jc, ao, jao, iao);
    EXPECT_EQ(std::vector<int32_t>(iao, iao + 4), (std::vector<int32_t>{1, 1, 3, 3}));
    EXPECT_EQ(ao[0], 10.0);
    EXPECT_EQ(ao[1], 20.0);
    EXPECT_EQ(jao[0], 3);
    EXPECT_EQ(jao[1], 3);
}

// Random triples in random order: coocsr_ keeps input order within a row;
// coicsr_ (in place, values moved with job 1, or pattern only) gives the same
// rows as multisets; csrcoo_ back gives the row index of every entry.
TEST(SparseKernels, CooConversionsAgreeOnRandomTriples)
{
    for (uint32_t seed : {1u, 2u, 3u}) {
        const int32_t nrow = 9, ncol = 7;
        std::mt19937 gen(seed);
        const int32_t nnz = 40;
        std::vector<double> a(nnz);
        std::vector<int32_t> ir(nnz), jc(nnz);
        for (int32_t k = 0; k < nnz; ++k) {
            ir[k] = 1 + static_cast<int32_t>(gen() % nrow);
            jc[k] = 1 + static_cast<int32_t>(gen() % ncol);
            a[k] = k + 0.5;  // distinct values identify the triples
        }
        std::vector<double> ao(nnz);
        std::vector<int32_t> jao(nnz), iao(nrow + 1);
        coocsr_(&nrow, &nnz, a.data(), ir.data(), jc.data(), ao.data(), jao.data(), iao.data());
        // Expected: the triples of row i in input order.
        for (int32_t i = 1, pos = 1; i <= nrow; ++i) {
            EXPECT_EQ(iao[i - 1], pos);
            for (int32_t k = 0; k < nnz; ++k)
                if (ir[k] == i) {
                    EXPECT_EQ(ao[pos - 1], a[k]);
                    EXPECT_EQ(jao[pos - 1], jc[k]);
                    ++pos;
                }
        }
        EXPECT_EQ(iao[nrow], nnz + 1);

        for (int32_t job : {1, 0}) {
            std::vector<double> b = a;
            std::vector<int32_t> jb = jc, ib(std::max(nnz, nrow + 1)), iwk(nrow + 1);
            std::copy(ir.begin(), ir.end(), ib.begin());
            coicsr_(&nrow, &nnz, &job, b.data(), jb.data(), ib.data(), iwk.data());
            for (int32_t i = 1; i <= nrow + 1; ++i) EXPECT_EQ(ib[i - 1], iao[i - 1]);
            for (int32_t i = 1; i <= nrow; ++i) {
                std::multiset<std::pair<double, int32_t>> want, got;
                for (int32_t k = iao[i - 1]; k < iao[i]; ++k) {
                    want.insert({job == 1 ? ao[k - 1] : 0.0, jao[k - 1]});
                    got.insert({job == 1 ? b[k - 1] : 0.0, jb[k - 1]});
                }
                EXPECT_EQ(want, got) << "row " << i << " job " << job;
            }
        }

        const int32_t job3 = 3;
        int32_t nnzout = 0, ierr = -9;
        std::vector<double> a2(nnz);
        std::vector<int32_t> ir2(nnz), jc2(nnz);
        csrcoo_(&nrow, &job3, &nnz, ao.data(), jao.data(), iao.data(), &nnzout, a2.data(), ir2.data(),
                jc2.data(), &ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(nnzout, nnz);
        std::vector<double> a3(nnz);
        std::vector<int32_t> ja3(nnz), ia3(nrow + 1);
        coocsr_(&nrow, &nnz, a2.data(), ir2.data(), jc2.data(), a3.data(), ja3.data(), ia3.data());
        EXPECT_EQ(a3, ao);
        EXPECT_EQ(ja3, jao);
        EXPECT_EQ(ia3, iao);
    }
}

// csrcoo_: jobs 1 and 2 write only what they name; nzmax one short gives
// ierr 1 with nnz returned and nothing else written.
TEST(SparseKernels, CsrToCooJobsAndShortArrays)
{
    const Csr m = fixture34();
    struct Case {
        int32_t job, nzmax, ierr;
        bool ir, jc, ao;
    };
    const Case cases[] = {{1, 5, 0, true, false, false},
                          {2, 5, 0, true, true, false},
                          {3, 5, 0, true, true, true},
                          {3, 4, 1, false, false, false}};
    for (const Case& c : cases) {
        std::vector<double> ao(5, -1.0);
        std::vector<int32_t> ir(5, -1), jc(5, -1);
        int32_t nnz = -1, ierr = -9;
        csrcoo_(&m.nrow, &c.job, &c.nzmax, m.a.data(), m.ja.data(), m.ia.data(), &nnz, ao.data(),
                ir.data(), jc.data(), &ierr);
        EXPECT_EQ(ierr, c.ierr);
        EXPECT_EQ(nnz, 5);
        EXPECT_EQ(ir, c.ir ? std::vector<int32_t>({1, 1, 3, 3, 3}) : std::vector<int32_t>(5, -1));
        EXPECT_EQ(jc, c.jc ? m.ja : std::vector<int32_t>(5, -1));
        EXPECT_EQ(ao, c.ao ? m.a : std::vector<double>(5, -1.0));
    }
}

// csrdns_ stops at the first column beyond ncol with ierr = its row; the
// entries before it stay stored.
TEST(SparseKernels, CsrToDenseReportsColumnBeyondNcol)
{
    const Csr m = fixture34();
    const int32_t ncol = 3, ndns = 4;  // row 3 holds column 4
    std::vector<double> dns(static_cast<size_t>(ndns) * ncol, -1.0);
    int32_t ierr = 0;
    csrdns_(&m.nrow, &ncol, m.a.data(), m.ja.data(), m.ia.data(), dns.data(), &ndns, &ierr);
    EXPECT_EQ(ierr, 3);
    EXPECT_EQ(dns[0 + 0 * ndns], 1.0);
    EXPECT_EQ(dns[0 + 2 * ndns], 2.0);
    EXPECT_EQ(dns[2 + 0 * ndns], 3.0);
    EXPECT_EQ(dns[2 + 1 * ndns], 4.0);
    EXPECT_EQ(dns[1 + 1 * ndns], 0.0);
    EXPECT_EQ(dns[3 + 0 * ndns], -1.0);  // beyond nrow: not written
}

// Transposition against the dense transpose; twice gives A back exactly
// (rows stay sorted); ipos shifts the output.
TEST(SparseKernels, TransposeTwiceGivesMatrixBack)
{
    for (uint32_t seed : {11u, 12u, 13u}) {
        const Csr m = sktest::toCsr(sktest::randomDense(8, 5, 0.4, seed));
        const int32_t one = 1, nnz = m.nnz();
        std::vector<double> at(nnz);
        std::vector<int32_t> jat(nnz), iat(m.ncol + 1);
        csrcsc2_(&m.nrow, &m.ncol, &one, &one, m.a.data(), m.ja.data(), m.ia.data(), at.data(),
                 jat.data(), iat.data());
        const Dense d = sktest::toDense(m), dt = sktest::toDense(m.ncol, m.nrow, at.data(), jat.data(), iat.data());
        for (int32_t i = 1; i <= m.nrow; ++i)
            for (int32_t j = 1; j <= m.ncol; ++j) EXPECT_EQ(d(i, j), dt(j, i));
        Csr back{m.nrow, m.ncol, std::vector<double>(nnz), std::vector<int32_t>(nnz),
                 std::vector<int32_t>(m.nrow + 1)};
        csrcsc2_(&m.ncol, &m.nrow, &one, &one, at.data(), jat.data(), iat.data(), back.a.data(),
                 back.ja.data(), back.ia.data());
        EXPECT_EQ(back.a, m.a);
        EXPECT_EQ(back.ja, m.ja);
        EXPECT_EQ(back.ia, m.ia);

        // Square part through csrcsc_ with the output starting at ipos = 4.
        const Csr sq = sktest::toCsr(sktest::randomDense(6, 6, 0.4, seed));
        const int32_t ipos = 4, n = 6, pattern = 0;
        std::vector<double> ao(sq.nnz() + 3, -1.0);
        std::vector<int32_t> jao(sq.nnz() + 3, -1), iao(n + 1);
        csrcsc_(&n, &pattern, &ipos, sq.a.data(), sq.ja.data(), sq.ia.data(), ao.data(), jao.data(), iao.data());
        EXPECT_EQ(iao[0], ipos);
        EXPECT_EQ(iao[n], sq.nnz() + ipos);
        EXPECT_EQ(jao[2], -1);
        EXPECT_EQ(ao[3], -1.0);  // pattern only
        const Dense ds = sktest::toDense(sq);
        for (int32_t j = 1; j <= n; ++j)
            for (int32_t k = iao[j - 1]; k < iao[j]; ++k) EXPECT_NE(ds(jao[k - 1], j), 0.0);
    }
}

// dvperm_ / ivperm_: (2,3,1) turns (p,q,r) into (r,p,q) and perm is as before;
// random permutations against x(perm(j)) = old x(j).
TEST(SparseKernels, InPlaceVectorPermutation)
{
    const int32_t n3 = 3;
    double x[] = {1.5, 2.5, 3.5};
    int32_t perm[] = {2, 3, 1};
    dvperm_(&n3, x, perm);
    EXPECT_EQ(x[0], 3.5);
    EXPECT_EQ(x[1], 1.5);
    EXPECT_EQ(x[2], 2.5);
    EXPECT_EQ(std::vector<int32_t>(perm, perm + 3), (std::vector<int32_t>{2, 3, 1}));

    for (uint32_t seed : {5u, 6u, 7u}) {
        const int32_t n = 17;
        std::vector<int32_t> p = sktest::randomPerm(n, seed), p0 = p;
        std::vector<double> v(n), want(n);
        std::vector<int32_t> iv(n), iwant(n);
        for (int32_t j = 0; j < n; ++j) {
            v[j] = j * 1.25;
            iv[j] = 100 + j;
            want[p[j] - 1] = v[j];
            iwant[p[j] - 1] = iv[j];
        }
        dvperm_(&n, v.data(), p.data());
        EXPECT_EQ(v, want);
        EXPECT_EQ(p, p0);
        ivperm_(&n, iv.data(), p.data());
        EXPECT_EQ(iv, iwant);
        EXPECT_EQ(p, p0);
    }
}

// Row, column and two-sided permutations: the identity with job 1 copies in
// order; cperm_ renumbers without reordering; dperm_ against the dense
// P A Q; the inverse permutation gives A back exactly.
TEST(SparseKernels, PermutationsMoveEntriesAndInvertExactly)
{
    const Csr f = fixture34();
    {
        const int32_t n = 3, job1 = 1;
        const Csr sq{3, 3, {1, 2, 3, 4}, {3, 1, 2, 1}, {1, 3, 3, 5}};  // unsorted row 1
        const int32_t ident[] = {1, 2, 3};
        Csr out{3, 3, std::vector<double>(4), std::vector<int32_t>(4), std::vector<int32_t>(4)};
        dperm_(&n, sq.a.data(), sq.ja.data(), sq.ia.data(), out.a.data(), out.ja.data(), out.ia.data(),
               ident, ident, &job1);
        EXPECT_EQ(out.a, sq.a);
        EXPECT_EQ(out.ja, sq.ja);
        EXPECT_EQ(out.ia, sq.ia);
    }
    {
        // Columns 1..4 -> 4,3,2,1: row 1 (cols 1,3) becomes (4,2), order kept.
        const int32_t q[] = {4, 3, 2, 1}, job1 = 1;
        Csr out{3, 4, std::vector<double>(5), std::vector<int32_t>(5), std::vector<int32_t>(4)};
        cperm_(&f.nrow, f.a.data(), f.ja.data(), f.ia.data(), out.a.data(), out.ja.data(), out.ia.data(), q, &job1);
        EXPECT_EQ(out.ja, (std::vector<int32_t>{4, 2, 4, 3, 1}));
        EXPECT_EQ(out.a, f.a);
        EXPECT_EQ(out.ia, f.ia);
    }
    for (uint32_t seed : {21u, 22u}) {
        const int32_t n = 10;
        const Csr m = sktest::shuffledRows(sktest::toCsr(sktest::randomDense(n, n, 0.35, seed)), seed);
        const Dense d = sktest::toDense(m);
        const std::vector<int32_t> p = sktest::randomPerm(n, seed + 100), q = sktest::randomPerm(n, seed + 200);
        std::vector<int32_t> pinv(n), qinv(n);
        for (int32_t j = 0; j < n; ++j) {
            pinv[p[j] - 1] = j + 1;
            qinv[q[j] - 1] = j + 1;
        }
        const int32_t nnz = m.nnz();
        for (int32_t job : {1, 3}) {
            Csr b{n, n, std::vector<double>(nnz), std::vector<int32_t>(nnz), std::vector<int32_t>(n + 1)};
            dperm_(&n, m.a.data(), m.ja.data(), m.ia.data(), b.a.data(), b.ja.data(), b.ia.data(), p.data(),
                   q.data(), &job);
            const std::vector<int32_t>& cols = job == 1 ? p : q;
            const Dense db = sktest::toDense(b);
            for (int32_t i = 1; i <= n; ++i)
                for (int32_t j = 1; j <= n; ++j) EXPECT_EQ(db(p[i - 1], cols[j - 1]), d(i, j));
            Csr back{n, n, std::vector<double>(nnz), std::vector<int32_t>(nnz), std::vector<int32_t>(n + 1)};
            dperm_(&n, b.a.data(), b.ja.data(), b.ia.data(), back.a.data(), back.ja.data(), back.ia.data(),
                   pinv.data(), job == 1 ? pinv.data() : qinv.data(), &job);
            EXPECT_EQ(back.a, m.a);
            EXPECT_EQ(back.ja, m.ja);
            EXPECT_EQ(back.ia, m.ia);
        }
        // Pattern-only job 2 leaves the output values alone.
        const int32_t job2 = 2;
        Csr b{n, n, std::vector<double>(nnz, -7.0), std::vector<int32_t>(nnz), std::vector<int32_t>(n + 1)};
        dperm_(&n, m.a.data(), m.ja.data(), m.ia.data(), b.a.data(), b.ja.data(), b.ia.data(), p.data(),
               nullptr, &job2);
        EXPECT_EQ(b.a, std::vector<double>(nnz, -7.0));
    }
}

// y = A x and the diagonal products against dense arithmetic; atob_ copies;
// the in-place forms (job 0, B = A) agree with the separate ones.
TEST(SparseKernels, ProductsAgreeWithDense)
{
    for (uint32_t seed : {31u, 32u, 33u}) {
        const int32_t n = 9;
        Csr m = sktest::shuffledRows(sktest::toCsr(sktest::randomDense(n, n, 0.4, seed)), seed);
        const Dense d = sktest::toDense(m);
        std::vector<double> x(n), dg(n), y(n);
        for (int32_t j = 0; j < n; ++j) {
            x[j] = 0.5 + j;
            dg[j] = 2.0 - 0.25 * j;
        }
        amux_(&n, x.data(), y.data(), m.a.data(), m.ja.data(), m.ia.data());
        for (int32_t i = 1; i <= n; ++i) {
            double want = 0.0;
            for (int32_t j = 1; j <= n; ++j) want += d(i, j) * x[j - 1];
            EXPECT_NEAR(y[i - 1], want, 1e-12);
        }
        const int32_t nnz = m.nnz(), job1 = 1, job0 = 0;
        Csr ad{n, n, std::vector<double>(nnz), std::vector<int32_t>(nnz), std::vector<int32_t>(n + 1)};
        Csr da = ad;
        amudia_(&n, &job1, m.a.data(), m.ja.data(), m.ia.data(), dg.data(), ad.a.data(), ad.ja.data(), ad.ia.data());
        diamua_(&n, &job1, m.a.data(), m.ja.data(), m.ia.data(), dg.data(), da.a.data(), da.ja.data(), da.ia.data());
        const Dense dad = sktest::toDense(ad), dda = sktest::toDense(da);
        for (int32_t i = 1; i <= n; ++i)
            for (int32_t j = 1; j <= n; ++j) {
                EXPECT_EQ(dad(i, j), d(i, j) * dg[j - 1]);
                EXPECT_EQ(dda(i, j), dg[i - 1] * d(i, j));
            }
        Csr c{n, n, std::vector<double>(nnz), std::vector<int32_t>(nnz), std::vector<int32_t>(n + 1)};
        atob_(&n, m.a.data(), m.ja.data(), m.ia.data(), c.a.data(), c.ja.data(), c.ia.data());
        EXPECT_EQ(c.a, m.a);
        EXPECT_EQ(c.ja, m.ja);
        EXPECT_EQ(c.ia, m.ia);
        amudia_(&n, &job0, c.a.data(), c.ja.data(), c.ia.data(), dg.data(), c.a.data(), c.ja.data(), c.ia.data());
        EXPECT_EQ(c.a, ad.a);
        atob_(&n, m.a.data(), m.ja.data(), m.ia.data(), c.a.data(), c.ja.data(), c.ia.data());
        diamua_(&n, &job0, c.a.data(), c.ja.data(), c.ia.data(), dg.data(), c.a.data(), c.ja.data(), c.ia.data());
        EXPECT_EQ(c.a, da.a);
    }
}

// aplb_ (rows in any order), aplb1_ and aplsb_ (sorted rows) against the dense
// sums on rectangular matrices; the sorted forms give sorted rows and aplb_
// leaves iw zeroed.
TEST(SparseKernels, SumsAgreeWithDense)
{
    for (uint32_t seed : {41u, 42u, 43u}) {
        const int32_t nrow = 7, ncol = 9, job1 = 1;
        const Csr A = sktest::toCsr(sktest::randomDense(nrow, ncol, 0.35, seed));
        const Csr B = sktest::toCsr(sktest::randomDense(nrow, ncol, 0.35, seed + 50));
        const Dense da = sktest::toDense(A), db = sktest::toDense(B);
        const double s = -2.5;
        const int32_t nzmax = A.nnz() + B.nnz() + 1;
        auto check = [&](const Csr& C, double scale, bool sorted) {
            const Dense dc = sktest::toDense(C);
            for (int32_t i = 1; i <= nrow; ++i) {
                for (int32_t j = 1; j <= ncol; ++j) EXPECT_EQ(dc(i, j), da(i, j) + scale * db(i, j));
                for (int32_t k = C.ia[i - 1] + 1; sorted && k < C.ia[i]; ++k) EXPECT_LT(C.ja[k - 2], C.ja[k - 1]);
            }
        };
        auto blank = [&]() {
            return Csr{nrow, ncol, std::vector<double>(nzmax), std::vector<int32_t>(nzmax), std::vector<int32_t>(nrow + 1)};
        };
        int32_t ierr = -9;
        Csr c = blank();
        const Csr As = sktest::shuffledRows(A, seed), Bs = sktest::shuffledRows(B, seed + 1);
        std::vector<int32_t> iw(ncol, 77);
        aplb_(&nrow, &ncol, &job1, As.a.data(), As.ja.data(), As.ia.data(), Bs.a.data(), Bs.ja.data(), Bs.ia.data(),
              c.a.data(), c.ja.data(), c.ia.data(), &nzmax, iw.data(), &ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(iw, std::vector<int32_t>(ncol, 0));
        check(c, 1.0, false);
        c = blank();
        aplb1_(&nrow, &ncol, &job1, A.a.data(), A.ja.data(), A.ia.data(), B.a.data(), B.ja.data(), B.ia.data(),
               c.a.data(), c.ja.data(), c.ia.data(), &nzmax, &ierr);
        EXPECT_EQ(ierr, 0);
        check(c, 1.0, true);
        c = blank();
        aplsb_(&nrow, &ncol, A.a.data(), A.ja.data(), A.ia.data(), &s, B.a.data(), B.ja.data(), B.ia.data(),
               c.a.data(), c.ja.data(), c.ia.data(), &nzmax, &ierr);
        EXPECT_EQ(ierr, 0);
        check(c, s, true);
    }
}

// aplb_ row order (A's entries, then B's new columns) and the overflow codes
// of the three sums.  A = [1 0 2; 0 0 0; 0 3 0], B = [0 5 7; 0 0 0; 0 1 4]:
// A + B has 5 entries, in rows 1 (3 entries) and 3 (2 entries); row 2 is
// empty in both.
TEST(SparseKernels, SumRowOrderAndOverflowCodes)
{
    const int32_t n = 3, job1 = 1;
    const Csr A{3, 3, {1, 2, 3}, {3, 1, 2}, {1, 3, 3, 4}};  // row 1 unsorted for aplb_
    const Csr As{3, 3, {2, 1, 3}, {1, 3, 2}, {1, 3, 3, 4}};
    const Csr B{3, 3, {5, 7, 1, 4}, {2, 3, 2, 3}, {1, 3, 3, 5}};
    double c[8];
    int32_t jc[8], ic[4], iw[3], ierr = -9;
    int32_t nzmax = 5;
    aplb_(&n, &n, &job1, A.a.data(), A.ja.data(), A.ia.data(), B.a.data(), B.ja.data(), B.ia.data(), c, jc, ic,
          &nzmax, iw, &ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(std::vector<int32_t>(jc, jc + 5), (std::vector<int32_t>{3, 1, 2, 2, 3}));
    EXPECT_EQ(std::vector<double>(c, c + 5), (std::vector<double>{8, 2, 5, 4, 4}));
    EXPECT_EQ(std::vector<int32_t>(ic, ic + 4), (std::vector<int32_t>{1, 4, 4, 6}));
    nzmax = 4;  // the fifth entry (row 3) does not fit
    aplb_(&n, &n, &job1, A.a.data(), A.ja.data(), A.ia.data(), B.a.data(), B.ja.data(), B.ia.data(), c, jc, ic,
          &nzmax, iw, &ierr);
    EXPECT_EQ(ierr, 3);

    // aplb1_/aplsb_: with nzmax = 5 (exactly the entry count) the last entry
    // of row 3 reaches nzmax; nzmax = 6 succeeds.  nzmax = 3 stops in row 1.
    const double s = 1.0;
    for (const auto& [nz, want] : std::vector<std::pair<int32_t, int32_t>>{{3, 1}, {5, 3}, {6, 0}}) {
        aplb1_(&n, &n, &job1, As.a.data(), As.ja.data(), As.ia.data(), B.a.data(), B.ja.data(), B.ia.data(), c, jc,
               ic, &nz, &ierr);
        EXPECT_EQ(ierr, want) << "aplb1_ nzmax " << nz;
        aplsb_(&n, &n, As.a.data(), As.ja.data(), As.ia.data(), &s, B.a.data(), B.ja.data(), B.ia.data(), c, jc,
               ic, &nz, &ierr);
        EXPECT_EQ(ierr, want) << "aplsb_ nzmax " << nz;
    }
    EXPECT_EQ(std::vector<int32_t>(ic, ic + 4), (std::vector<int32_t>{1, 4, 4, 6}));
    EXPECT_EQ(std::vector<int32_t>(jc, jc + 5), (std::vector<int32_t>{1, 2, 3, 2, 3}));
}

// Diagonal shift in place: sorted rows get the new entry in sorted position,
// a row of only larger columns gets it first, an empty row gets it alone,
// existing diagonals are shifted; iw points at every diagonal afterwards.
TEST(SparseKernels, DiagonalShiftInsertsWhereTheRowOrderSays)
{
    // Rows: 1: (1)=1 (3)=2 ; 2: (1)=3 (3)=4 ; 3: (4)=5 ; 4: empty.
    const int32_t n = 4;
    std::vector<double> a = {1, 2, 3, 4, 5, 0, 0, 0};
    std::vector<int32_t> ja = {1, 3, 1, 3, 4, 0, 0, 0}, ia = {1, 3, 5, 6, 6}, iw(n);
    const double scal = 10.0;
    aplsca_(&n, a.data(), ja.data(), ia.data(), &scal, iw.data());
    EXPECT_EQ(ia, (std::vector<int32_t>{1, 3, 6, 8, 9}));
    EXPECT_EQ(ja, (std::vector<int32_t>{1, 3, 1, 2, 3, 3, 4, 4}));
    EXPECT_EQ(a, (std::vector<double>{11, 2, 3, 10, 4, 10, 5, 10}));
    EXPECT_EQ(iw, (std::vector<int32_t>{1, 4, 6, 8}));
    for (int32_t i = 1; i <= n; ++i) EXPECT_EQ(ja[iw[i - 1] - 1], i);

    // Every diagonal present: values shifted, nothing moves.
    std::vector<double> b = {1, 2, 3};
    std::vector<int32_t> jb = {2, 1, 2}, ib = {1, 3, 4};
    const int32_t n2 = 2;
    aplsca_(&n2, b.data(), jb.data(), ib.data(), &scal, iw.data());
    EXPECT_EQ(b, (std::vector<double>{1, 12, 13}));
    EXPECT_EQ(jb, (std::vector<int32_t>{2, 1, 2}));
    EXPECT_EQ(iw[0], 2);
    EXPECT_EQ(iw[1], 3);
}

// rnrms_ on a row holding 3 and -4 plus an empty row (hand values), and
// roscal_ stopping at a row of explicit zeros.
TEST(SparseKernels, RowNormsAndScaling)
{
    const int32_t nrow = 2;
    const double a[] = {3.0, -4.0};
    const int32_t ja[] = {1, 2}, ia[] = {1, 3, 3};
    for (const auto& [kind, want] : std::vector<std::pair<int32_t, double>>{{0, 4.0}, {1, 7.0}, {2, 5.0}, {3, 25.0}}) {
        double d[2] = {-1.0, -1.0};
        rnrms_(&nrow, &kind, a, ja, ia, d);
        EXPECT_EQ(d[0], want) << "kind " << kind;
        EXPECT_EQ(d[1], 0.0) << "kind " << kind;
    }

    // Row 2 holds only an explicit zero: ierr 2, diag(1) = 1/5, diag(2..3)
    // still norms, A untouched.
    const int32_t n3 = 3, job0 = 0, nrm2 = 2;
    std::vector<double> m = {3.0, -4.0, 0.0, 2.0};
    std::vector<int32_t> jm = {1, 2, 2, 3}, im = {1, 3, 4, 5};
    const std::vector<double> m0 = m;
    std::vector<double> diag(3);
    int32_t ierr = -9;
    roscal_(&n3, &job0, &nrm2, m.data(), jm.data(), im.data(), diag.data(), m.data(), jm.data(), im.data(), &ierr);
    EXPECT_EQ(ierr, 2);
    EXPECT_EQ(diag, (std::vector<double>{0.2, 0.0, 2.0}));
    EXPECT_EQ(m, m0);

    // Success in place: every row gets norm 1 (kind 1), diag the reciprocals.
    m = {3.0, -4.0, 0.5, 2.0};
    const int32_t nrm1 = 1;
    roscal_(&n3, &job0, &nrm1, m.data(), jm.data(), im.data(), diag.data(), m.data(), jm.data(), im.data(), &ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(diag, (std::vector<double>{1.0 / 7.0, 2.0, 0.5}));
    const double scaled[] = {3.0 / 7.0, -4.0 / 7.0, 1.0, 1.0};
    for (int32_t k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(m[k], scaled[k]);
}

// Band storage: every entry in its LINPACK place on random matrices with the
// computed bandwidths; lowd = 0 returns ml + mu + 1; the error codes leave
// abd untouched.
TEST(SparseKernels, BandStorageHoldsEveryEntryInPlace)
{
    for (uint32_t seed : {51u, 52u, 53u}) {
        const int32_t n = 8, job1 = 1, nabd = 20;
        Dense d = sktest::randomDense(n, n, 0.0, seed);
        std::mt19937 gen(seed);
        for (int32_t i = 1; i <= n; ++i)  // entries within offsets -2..+3
            for (int32_t j = std::max(1, i - 2); j <= std::min(n, i + 3); ++j)
                if (gen() % 3 != 0) d(i, j) = 1.0 + i * 10 + j;
        const Csr m = sktest::toCsr(d);
        int32_t wantMl = -n, wantMu = -n;
        for (int32_t i = 1; i <= n; ++i)
            for (int32_t j = 1; j <= n; ++j)
                if (d(i, j) != 0.0) {
                    wantMl = std::max(wantMl, i - j);
                    wantMu = std::max(wantMu, j - i);
                }
        std::vector<double> abd(static_cast<size_t>(nabd) * n, -1.0);
        int32_t lowd = 0, ml = 0, mu = 0, ierr = -9;
        csrbnd_(&n, m.a.data(), m.ja.data(), m.ia.data(), &job1, abd.data(), &nabd, &lowd, &ml, &mu, &ierr);
        EXPECT_EQ(ierr, 0);
        EXPECT_EQ(ml, wantMl);
        EXPECT_EQ(mu, wantMu);
        EXPECT_EQ(lowd, ml + mu + 1);
        for (int32_t i = 1; i <= n; ++i)
            for (int32_t j = std::max(1, i - ml); j <= std::min(n, i + mu); ++j)
                EXPECT_EQ(abd[(i - j + lowd - ml - 1) + static_cast<size_t>(j - 1) * nabd], d(i, j));
        EXPECT_EQ(abd[lowd], -1.0);  // the row below the band is not touched
    }

    // Codes: lowd = nabd + 1 -> -1 (also over -2), lowd too small -> -2;
    // abd untouched.  Tridiagonal 3x3: ml = mu = 1, m = 3.
    const Csr t = sktest::toCsr([] {
        Dense d(3, 3);
        for (int32_t i = 1; i <= 3; ++i)
            for (int32_t j = std::max(1, i - 1); j <= std::min(3, i + 1); ++j) d(i, j) = 1.0;
        return d;
    }());
    const int32_t n = 3, nabd = 4, job1 = 1;
    for (const auto& [lowdIn, want] : std::vector<std::pair<int32_t, int32_t>>{{5, -1}, {2, -2}, {-1, -1}, {3, 0}}) {
        std::vector<double> abd(nabd * n, -1.0);
        int32_t lowd = lowdIn, ml = 0, mu = 0, ierr = -9;
        csrbnd_(&n, t.a.data(), t.ja.data(), t.ia.data(), &job1, abd.data(), &nabd, &lowd, &ml, &mu, &ierr);
        EXPECT_EQ(ierr, want) << "lowd " << lowdIn;
        if (want < 0) {
            EXPECT_EQ(abd, std::vector<double>(nabd * n, -1.0));
        }
    }
}

// Diagonal storage: job 11 puts every entry either in its diagonal or in the
// remainder (in place); job 10 breaks a tie toward the lower offset; the
// census and the queries against direct counts.
TEST(SparseKernels, DiagonalStorageAndQueries)
{
    for (uint32_t seed : {61u, 62u, 63u}) {
        const int32_t n = 9;
        const Dense d = sktest::randomDense(n, n, 0.3, seed);
        const Csr m = sktest::toCsr(d);
        std::map<int32_t, int32_t> count;  // offset -> entries
        for (int32_t i = 1; i <= n; ++i)
            for (int32_t j = 1; j <= n; ++j)
                if (d(i, j) != 0.0) ++count[j - i];

        std::vector<int32_t> ind(2 * n - 1);
        int32_t ndiag = -1;
        infdia_(&n, m.ja.data(), m.ia.data(), ind.data(), &ndiag);
        EXPECT_EQ(ndiag, static_cast<int32_t>(count.size()));
        for (int32_t k = 1; k <= 2 * n - 1; ++k) EXPECT_EQ(ind[k - 1], count.count(k - n) ? count[k - n] : 0);

        std::vector<int32_t> idiag(n);
        diapos_(&n, m.ja.data(), m.ia.data(), idiag.data());
        for (int32_t i = 1; i <= n; ++i) {
            if (d(i, i) == 0.0)
                EXPECT_EQ(idiag[i - 1], 0);
            else
                EXPECT_EQ(m.a[idiag[i - 1] - 1], d(i, i));
        }

        Csr r = m;  // remainder written over the input arrays
        int32_t nd = 3;
        const int32_t job11 = 11;
        std::vector<double> diag(static_cast<size_t>(n) * 3, -1.0);
        std::vector<int32_t> ioff(3), ind2(2 * n - 1);
        csrdia_(&n, &nd, &job11, r.a.data(), r.ja.data(), r.ia.data(), &n, diag.data(), ioff.data(), r.a.data(),
                r.ja.data(), r.ia.data(), ind2.data());
        ASSERT_EQ(nd, 3);
        // The three chosen offsets are the most populated ones.
        std::vector<int32_t> counts;
        for (auto& [off, c] : count) counts.push_back(c);
        std::sort(counts.rbegin(), counts.rend());
        for (int32_t l = 0; l < 3; ++l) EXPECT_EQ(count[ioff[l]], counts[l]);
        Dense rebuilt = sktest::toDense(r);
        for (int32_t l = 1; l <= nd; ++l)
            for (int32_t i = 1; i <= n; ++i) {
                const int32_t j = i + ioff[l - 1];
                if (j >= 1 && j <= n) rebuilt(i, j) += diag[(i - 1) + static_cast<size_t>(l - 1) * n];
            }
        expectSameDense(rebuilt, d);
        EXPECT_EQ(r.nnz(), m.nnz() - counts[0] - counts[1] - counts[2]);
    }

    // Offsets -1 and +1 hold two entries each, the main diagonal one:
    // job 10 with idiag 1 takes -1.
    const Csr t{3, 3, {1, 2, 3, 4, 5}, {2, 1, 3, 2, 3}, {1, 2, 4, 6}};
    const int32_t n = 3, job10 = 10;
    int32_t nd = 1, ioff[1] = {99};
    std::vector<int32_t> ind(5);
    double diag[3] = {-1, -1, -1};
    csrdia_(&n, &nd, &job10, t.a.data(), t.ja.data(), t.ia.data(), &n, diag, ioff, nullptr, nullptr, nullptr,
            ind.data());
    EXPECT_EQ(nd, 1);
    EXPECT_EQ(ioff[0], -1);
    EXPECT_EQ(std::vector<double>(diag, diag + 3), (std::vector<double>{0.0, 2.0, 4.0}));

    // Bandwidths: entries only above the diagonal give a negative ml.
    const Csr up{3, 3, {1, 1}, {2, 3}, {1, 3, 3, 3}};
    int32_t ml = 0, mu = 0;
    getbwd_(&n, up.a.data(), up.ja.data(), up.ia.data(), &ml, &mu);
    EXPECT_EQ(ml, -1);
    EXPECT_EQ(mu, 2);
}
