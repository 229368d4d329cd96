// Every process-wide handle table, one row each: handles count from 0, a
// handle never created and a freed one are refused with their texts, a
// creation takes a freed entry or appends as the table's reuse rule says,
// and the end of one of two instances takes its own entries with it, keeps
// those the other one uses, and the last one takes the rest.  The units
// manager and the in-memory tables, looked up by name, share only the last
// part (the units manager is one for all, so only the last instance ends it).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tables/units.h"
#include "runtime/timers.h"
#include "tables/ndspline_api.h"
#include "tables/rsm_model.h"
#include "tables/spline_2d.h"
#include "tables/spline_cubic.h"
#include "tables/spline_linear.h"
#include "tables/spline_multi.h"
#include "tables/strobj_api.h"
#include "tables/table_store.h"
#include "test_table_fixture.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

enum class Reuse { FreedEntry, AppendOnly, NeverFreed, ByName };

// A call of one entry point with a refused handle and the texts it gives for
// a handle never created (7) and a freed one (0).
struct Probe {
    std::function<void(int32_t)> call;
    std::string notCreated;
    std::string freed;
};

struct Kind {
    const char* name;
    Reuse reuse;
    bool fatal;                                 // a refused evaluation ends in a fatal stop
    std::function<int32_t(double)> make;        // an entry whose value at the probe point is v
    std::function<double(int32_t)> value;       // that value; NaN when the entry is refused quietly
    std::function<void(int32_t)> release;       // null: never freed one by one
    std::vector<Probe> probes;
    Probe releaseTexts;                         // release of handles 7 and 0 (freed)
    bool oneForAll = false;                     // one store for every instance, never an instance's own
};

// The value of h, NaN when refused (by a fatal stop or a result of 0).
double ValueOrNaN(const Kind& k, int32_t h) {
    double v = kNaN;
    zeltest::FatalStatus([&] { v = k.value(h); });
    return v;
}

// Texts of a first line "Call to <routine> with invalid index <h>" and what
// follows it.
std::string Invalid(const std::string& routine, int h, const std::string& rest = "") {
    return "\n\nCall to " + routine + " with invalid index " + std::to_string(h) + "\n" + rest;
}

std::vector<Kind> Kinds(const std::filesystem::path& dir) {
    const std::string end = "Terminating program.\n\n";
    static const int32_t zero = 0, one = 1, two = 2, three = 3;
    static const double slope = 0.0;
    static const int32_t n2[] = {2, 2}, n4[] = {2, 2, 2, 2};
    static const double x01[] = {0, 1}, x012[] = {0, 1, 2}, ys2[] = {1, 2}, zs2[] = {0, 1};
    static const double xs2[] = {0, 1, 0, 1}, xs4[] = {0, 1, 0, 1, 0, 1, 0, 1}, ys4[] = {1, 2, 1, 2};
    auto probes = [&](std::vector<std::string> routines, const std::string& notCreated, const std::string& freed,
                      std::function<void(const std::string&, int32_t)> call) {
        std::vector<Probe> out;
        for (const std::string& r : routines)
            out.push_back({[r, call](int32_t h) { call(r, h); }, Invalid(r, 7, notCreated), Invalid(r, 0, freed)});
        return out;
    };
    auto linearCall = [](const std::string& r, int32_t h) {
        const double x = 0.5;
        if (r == "getlspl") getlspl_(&h, &x, &zero);
        else if (r == "getlspd") getlspd_(&h, &x, &zero);
        else getlspi_(&h, &x, &zero);
    };
    std::vector<Kind> kinds;

    // Linear: y = v at x = 1, the last point.
    kinds.push_back({"1-D linear", Reuse::AppendOnly, true,
                     [](double v) { const double y[] = {0, v}; return lsplinit_(&two, x01, y, &one, &one); },
                     [](int32_t h) { const double x = 1; return getlspl_(&h, &x, &zero); },
                     [](int32_t h) { freelsp_(&h); }, {}, {}});
    for (const char* r : {"getlspl", "getlspd", "getlspi"})
        kinds.back().probes.push_back(
            {[r, linearCall](int32_t h) { linearCall(r, h); },
             Invalid("linear spline function", 7, "No linear spline with this index has been created.\n" + end),
             Invalid("linear spline function", 0, "This linear spline has been freed.\n" + end)});
    kinds.back().releaseTexts = {nullptr,
                                 "\n\nWarning.\n\nCall to freelsp with invalid index 7\nNo linear spline with this "
                                 "index has been created.\nNon-fatal error.\n\n",
                                 "\n\nWarning.\n\nCall to freelsp with index 0\nThis linear spline has already been "
                                 "freed.\nNon-fatal error.\n\n"};

    // Cubic: constant data, so the natural spline is v everywhere.
    kinds.push_back({"1-D cubic", Reuse::AppendOnly, true,
                     [](double v) {
                         const double y[] = {v, v, v};
                         return splinit_(&three, x012, y, &one, &slope, &one, &slope, &one, &one);
                     },
                     [](int32_t h) { const double x = 0.5; return getspl_(&h, &x); }, [](int32_t h) { freespl_(&h); },
                     probes({"getspl", "getspd", "getsp2"}, "No cubic spline with this index has been created.\n" + end,
                            "This cubic spline has been freed.\n" + end,
                            [](const std::string& r, int32_t h) {
                                const double x = 0.5;
                                int32_t held = -2;
                                if (r == "getspl") getspl_(&h, &x);
                                else if (r == "getspd") getspd_(&h, &x);
                                else getsp2_(&h, &x, &held);
                            }),
                     {nullptr,
                      "\n\nWarning.\n\nCall to freespl with invalid index 7\nNo cubic spline with this index has been "
                      "created.\nNon-fatal error.\n\n",
                      "\n\nWarning.\n\nCall to freespl with index 0\nThis cubic spline has already been freed.\n"
                      "Non-fatal error.\n\n"}});

    // 2-D linear: v at every corner.
    kinds.push_back({"2-D linear", Reuse::NeverFreed, true,
                     [](double v) {
                         const double z[] = {v, v, v, v};
                         return lsplini2_(&two, &two, x01, x01, z, &one, &one, &one, &one);
                     },
                     [](int32_t h) { const double u = 0.5; return getlspl2_(&h, &u, &u, &zero); }, nullptr,
                     probes({"getlspl2_", "getlspdx_", "getlsp2d_", "setlspl2point_", "ComputeSlopes2d"}, end, "",
                            [](const std::string& r, int32_t h) {
                                const double u = 0.5;
                                if (r == "getlspl2_") getlspl2_(&h, &u, &u, &zero);
                                else if (r == "getlspdx_") getlspdx_(&h, &u, &u, &zero);
                                else if (r == "getlsp2d_") getlspdy_(&h, &u, &u, &zero);
                                else if (r == "setlspl2point_") setlspl2point_(&h, 0, 0, 1.0);
                                else ComputeSlopes2d(&h, 1);
                            }),
                     {}});

    // T1D family of two straight curves, both at v.
    kinds.push_back({"T1D family", Reuse::FreedEntry, true,
                     [](double v) {
                         const double f[] = {v, v, v, v};
                         return msplinit_(&two, n2, xs2, ys2, f, &two, &two, &one, &slope, &one, &slope, &one, &one,
                                          &zero);
                     },
                     [](int32_t h) { const double x = 0.5, y = 1.5; return getmspl_(&h, &x, &y, &zero); },
                     [](int32_t h) { msplfree_(&h); },
                     probes({"getmspl_", "getmspdx_", "getmspdy_"},
                            "No multiple spline with this index has been created.\n" + end,
                            "This multiple spline has been freed.\n" + end,
                            [](const std::string& r, int32_t h) {
                                const double x = 0.5, y = 1.5;
                                if (r == "getmspl_") getmspl_(&h, &x, &y, &zero);
                                else if (r == "getmspdx_") getmspdx_(&h, &x, &y, &zero);
                                else getmspdy_(&h, &x, &y, &zero);
                            }),
                     {nullptr,
                      "\nCall to msplfree_ with invalid index 7\nNo multiple spline with this index has been created.\n",
                      ""}});

    // T3D: two such families.
    auto t3d = [](const std::string& r, int32_t h) {
        const double x = 0.5, y = 1.5, z = 0.5;
        if (r == "getm3dspl_") getm3dspl_(&h, &x, &y, &z, &zero);
        else if (r == "getm3dspdx_") getm3dspdx_(&h, &x, &y, &z, &zero);
        else if (r == "getm3dspdy_") getm3dspdy_(&h, &x, &y, &z, &zero);
        else getm3dspdz_(&h, &x, &y, &z, &zero);
    };
    kinds.push_back({"T3D families", Reuse::FreedEntry, true,
                     [](double v) {
                         const double f[] = {v, v, v, v, v, v, v, v};
                         return m3dsplinit_(&two, nullptr, n4, n2, xs4, ys4, zs2, f, &two, &two, &one, &slope, &one,
                                            &slope, &one, &one, &zero);
                     },
                     [](int32_t h) {
                         const double x = 0.5, y = 1.5, z = 0.5;
                         return getm3dspl_(&h, &x, &y, &z, &zero);
                     },
                     [](int32_t h) { m3dsplfree_(&h); },
                     probes({"getm3dspl_", "getm3dspdx_", "getm3dspdy_"},
                            "No multiple 3d spline with this index has been created.\n" + end,
                            "This multiple 3d spline has been freed.\n" + end, t3d),
                     {nullptr,
                      "\nCall to m3dsplfree_ with invalid index 7\nNo multiple spline with this index has been "
                      "created.\n",
                      ""}});
    // The z-derivative names the family kind when nothing was created.
    for (Probe& p : probes({"getmspdz_"}, "No multiple spline with this index has been created.\n" + end,
                           "This multiple 3d spline has been freed.\n" + end,
                           [t3d](const std::string&, int32_t h) { t3d("getmspdz_", h); }))
        kinds.back().probes.push_back(p);

    // N-D multilinear over one axis, v at both points.
    auto ndValue = [](int32_t h) {
        double x = 0.5, y = kNaN;
        return spleval_(&h, &x, &y) == 1 ? y : kNaN;
    };
    kinds.push_back({"N-D", Reuse::FreedEntry, false,
                     [](double v) {
                         int32_t n = 1, points = 2, ends[] = {1, 1}, disc = 0;
                         double axis[] = {0, 1}, table[] = {v, v};
                         double* axes[] = {axis};
                         return lsplinitnd_(&n, &points, axes, table, ends, &disc);
                     },
                     ndValue, [](int32_t h) { splfree_(&h); },
                     probes({"spleval", "splextrapol", "splsetpt"}, "", "",
                            [](const std::string& r, int32_t h) {
                                double x = 0.5, y = -1;
                                int32_t index = 0;
                                int32_t result = r == "spleval"       ? spleval_(&h, &x, &y)
                                                 : r == "splextrapol" ? splextrapol_(&h, &x)
                                                                      : splsetpt_(&h, &index, &x);
                                EXPECT_EQ(result, 0) << r;
                                EXPECT_EQ(y, -1) << r;
                            }),
                     {nullptr, Invalid("splfree", 7), ""}});
    kinds.back().probes.push_back({[](int32_t h) {
                                       int32_t order[] = {0};
                                       EXPECT_EQ(splreorder_(&h, order), 0);
                                   },
                                   Invalid("splreorder", 7), "\n\nThe spline 0 seems to be freed.\n"});

    // Expression-or-table objects over a 1-D table file of the value v.
    auto file = std::make_shared<int>(0);
    kinds.push_back(
        {"expression-or-table", Reuse::FreedEntry, false,
         [dir, file](double v) {
             const std::filesystem::path p = dir / ("s" + std::to_string((*file)++) + ".data");
             std::ofstream(p) << "# Table format: 1D\n0 " << v << "\n1 " << v << "\n";
             char name[] = "x";
             char* names[] = {name};
             int32_t dim = -1, n = 1, interp = 2, disc = 1;
             int32_t ends[] = {1, 1}, modes[] = {1, 1};
             double slopes[] = {0, 0};
             return strinit_(p.string().c_str(), &dim, names, &n, &interp, ends, modes, slopes, &disc);
         },
         [](int32_t h) {
             double x = 0.5, y = kNaN;
             return streval_(&h, &x, &y) == 1 ? y : kNaN;
         },
         [](int32_t h) { zelstrfree_(&h); },
         {{[](int32_t h) {
               double x = 0.5, y = -1;
               EXPECT_EQ(streval_(&h, &x, &y), 0);
           },
           "Call to streval with an invalid index 7\nNo expression structure or spline has been created with this "
           "index\n",
           // A freed object has no kind: its evaluation falls through to a
           // response surface that does not exist.
           "\n\nCall to rsmeval with invalid index -1\n"},
          {[](int32_t h) {
               double x = 0.5, y = -1;
               int32_t k = 1;
               EXPECT_EQ(strevald_(&h, &k, &x, &y), 0);
           },
           "Call to strevald with an invalid index 7\nNo expression structure or spline has been created with this "
           "index\n",
           "\n\nCall to rsmevald with invalid index -1\n"},
          {[](int32_t h) {
               double x = 0.5, y = -1;
               int32_t kl[] = {1, 1};
               EXPECT_EQ(strevald2_(&h, kl, &x, &y), 0);
           },
           "Call to strevald2 with an invalid index 7\nNo expression structure or spline has been created with this "
           "index\n",
           "\n\nCall to rsmevald2 with invalid index -1\n"},
          {[](int32_t h) {
               double x = 0.5, y = -1;
               EXPECT_EQ(strevalv_(&h, &x, &y), 0);
           },
           "Call to strevalv with an invalid index 7\nNo expression structure or spline has been created with this "
           "index\n",
           "\n\nCall to rsmeval with invalid index -1\n"},
          {[](int32_t h) {
               double x = 0.5, y = -1;
               int32_t k = 1;
               EXPECT_EQ(strevalvd_(&h, &k, &x, &y), 0);
           },
           "Call to strevalvd with an invalid index 7\nNo expression structure or spline has been created with this "
           "index\n",
           "\n\nCall to rsmevald with invalid index -1\n"},
          {[](int32_t h) { EXPECT_EQ(zelstrtype_(&h), h == 7 ? -2 : -1); },
           "Call to zelstrtype with an invalid index 7\nNo expression structure or spline has been created with "
           "this index\n",
           ""}},
         {nullptr,
          "Call to zelstrfree with an invalid index 7\nNo expression structure or spline has been created with this "
          "index.\n",
          "Call to zelstrfree with undefined structure (index=0).\n"}});

    // Response surface of second order in one factor: b0 = v, the rest 0.
    kinds.push_back({"response surface", Reuse::FreedEntry, false,
                     [](double v) {
                         int32_t type = 2, n = 1, m = 1;
                         double row0[] = {v, 0}, row1[] = {0, 0};
                         double* rows[] = {row0, row1};
                         double** blocks[] = {rows};
                         return rsminit_(&type, &n, &m, blocks, nullptr, nullptr);
                     },
                     [](int32_t h) {
                         int32_t r = 1;
                         double x = 0.5, y = kNaN;
                         return rsmeval_(&h, &r, &x, &y) == 1 ? y : kNaN;
                     },
                     [](int32_t h) { rsmfree_(&h); },
                     probes({"rsmeval", "rsmevald", "rsmevald2", "rsmevalalld", "rsmevalalld2"}, "", "",
                            [](const std::string& r, int32_t h) {
                                int32_t resp = 1, k = 1, kl[] = {1, 1};
                                double x = 0.5, out[2] = {-1, -1};
                                const int32_t result = r == "rsmeval"       ? rsmeval_(&h, &resp, &x, out)
                                                       : r == "rsmevald"    ? rsmevald_(&h, &resp, &k, &x, out)
                                                       : r == "rsmevald2"   ? rsmevald2_(&h, &resp, kl, &x, out)
                                                       : r == "rsmevalalld" ? rsmevalalld_(&h, &resp, &x, out)
                                                                            : rsmevalalld2_(&h, &resp, &x, out);
                                EXPECT_EQ(result, 0) << r;
                                EXPECT_EQ(out[0], -1) << r;
                            }),
                     {nullptr, Invalid("rsmfree", 7), ""}});

    // Random generators: uniform between v and v.
    kinds.push_back({"random generator", Reuse::NeverFreed, false,
                     [](double v) {
                         int32_t seed = 5, type = 1;
                         double lo = v, hi = v, mean = 0, variance = 0;
                         return zelrandinit_(&seed, &type, &lo, &hi, &mean, &variance);
                     },
                     [](int32_t h) {
                         double y = kNaN;
                         return zelrandeval_(&h, &y) == 1 ? y : kNaN;
                     },
                     nullptr,
                     {{[](int32_t h) {
                           double y = -1;
                           EXPECT_EQ(zelrandeval_(&h, &y), 0);
                           EXPECT_EQ(y, -1);
                       },
                       "Call to zelrandeval with invalid id 7.\n", ""}},
                     {}});

    // Named: the in-memory 0-D tables (the "handle" numbers the name) and the
    // units manager (one per process; its value is 1 while it exists).
    kinds.push_back({"in-memory tables", Reuse::ByName, false,
                     [](double v) {
                         static int32_t next = 0;
                         rtable0d_add(("t" + std::to_string(next)).c_str(), 1, &v);
                         return next++;
                     },
                     [](int32_t h) { return rtable0d_exist(("t" + std::to_string(h)).c_str()) ? 1.0 : kNaN; },
                     nullptr, {}, {}});
    kinds.push_back({"units manager", Reuse::ByName, false,
                     [dir](double) {
                         InitUnitsManager(dir.string().c_str());
                         return 0;
                     },
                     [](int32_t) { return GetUnitsManager() ? 1.0 : kNaN; }, nullptr, {}, {}, true});
    return kinds;
}

// Runs the probes of a kind with handle h; each must give its text.
void RunProbes(const Kind& k, int32_t h, bool freed) {
    for (const Probe& p : k.probes) {
        zeltest::ClearText();
        EXPECT_EQ(zeltest::FatalStatus([&] { p.call(h); }), k.fatal ? 1 : -999) << k.name;
        EXPECT_EQ(zeltest::ErrText(), freed ? p.freed : p.notCreated) << k.name;
    }
}

class HandleTables : public tabtest::TableTest {};

TEST_F(HandleTables, EveryKindKeepsTheSameLife) {
    zeltest::CloseSystem(&sys);  // each kind runs with two instances of its own
    for (const Kind& k : Kinds(dir)) {
        SCOPED_TRACE(k.name);
        const bool handles = k.reuse != Reuse::ByName;
        ZELSystem *a = nullptr, *b = nullptr;
        ASSERT_EQ(createCommonZelsystem(&a, 1, 1, 1, 0), 0);
        ASSERT_EQ(createCommonZelsystem(&b, 1, 1, 1, 0), 0);
        SetGlobalSystem(a);
        zeltest::ClearText();
        zelInstallFprintf(&zeltest::CapturePrinter);

        // Handles count from 0 and each one keeps its own entry.
        const int32_t h0 = k.make(10.0), h1 = k.make(11.0);
        if (handles) {
            EXPECT_EQ(h0, 0);
            EXPECT_EQ(h1, 1);
            EXPECT_EQ(ValueOrNaN(k, h0), 10.0);
            EXPECT_EQ(ValueOrNaN(k, h1), 11.0);
            RunProbes(k, 7, false);
        }

        if (k.release) {
            // A freed entry is refused; the next creation takes it or appends.
            k.release(h0);
            RunProbes(k, h0, true);
            zeltest::ClearText();
            k.release(7);
            EXPECT_EQ(zeltest::ErrText(), k.releaseTexts.notCreated);
            zeltest::ClearText();
            k.release(h0);
            EXPECT_EQ(zeltest::ErrText(), k.releaseTexts.freed);
            const int32_t h2 = k.make(12.0);
            EXPECT_EQ(h2, k.reuse == Reuse::FreedEntry ? 0 : 2);
            EXPECT_EQ(ValueOrNaN(k, h2), 12.0);
            EXPECT_EQ(ValueOrNaN(k, h1), 11.0);
            // A freed last entry is what the next creation takes, in both rules.
            k.release(h2);
            EXPECT_EQ(k.make(13.0), h2);
            EXPECT_EQ(ValueOrNaN(k, h2), 13.0);
        }

        // The end of one instance takes its own entries along, but not one
        // that the other instance uses (h1, looked up from b); the end of
        // the last live one releases the table.
        SetGlobalSystem(b);
        const int32_t hb = k.make(14.0);
        EXPECT_EQ(ValueOrNaN(k, h1), handles ? 11.0 : 1.0);
        SetGlobalSystem(a);
        const int32_t ha = k.make(16.0);
        EXPECT_EQ(ValueOrNaN(k, ha), handles ? 16.0 : 1.0);
        ZelCallAtEnd(0);
        deleteCommonZelsystem(&a);
        SetGlobalSystem(b);
        EXPECT_EQ(ValueOrNaN(k, hb), handles ? 14.0 : 1.0);
        EXPECT_EQ(ValueOrNaN(k, h1), handles ? 11.0 : 1.0);
        if (k.oneForAll) {
            EXPECT_EQ(ValueOrNaN(k, ha), 1.0);
        } else {
            EXPECT_TRUE(std::isnan(ValueOrNaN(k, ha))) << "released with its instance";
        }
        ZelCallAtEnd(0);
        EXPECT_TRUE(std::isnan(ValueOrNaN(k, hb))) << "released with the last instance";

        // A creation after the release starts a new table and registers its
        // release again.
        const int32_t again = k.make(15.0);
        if (handles) {
            EXPECT_EQ(again, 0);
        }
        EXPECT_EQ(ValueOrNaN(k, again), handles ? 15.0 : 1.0);
        ZelCallAtEnd(0);
        EXPECT_TRUE(std::isnan(ValueOrNaN(k, again)));
        deleteCommonZelsystem(&b);
    }
    SetGlobalSystem(nullptr);
    zelInstallFprintf(&std::vfprintf);
}

}  // namespace
