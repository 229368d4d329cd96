// Fixture of the battery-library tests: the submodel fixture with helpers
// that create characteristic objects and register small in-memory tables.
#pragma once

#include <string>
#include <vector>

#include "common/submodel_harness.h"
#include "submodels/electric/ess_api.h"
#include "submodels/electric/ess_internal.h"
#include "tables/table_store.h"

namespace esstest {

// Linear interpolation, out-of-range modes 1, discontinuity handling on.
inline ess::InterpSettings Linear() { return ess::InterpSettings{1, 1, 2, 1, 1}; }

class EssTest : public zeltest::SubmodelTest {
protected:
    // Handle of an object built from text over the input set.
    int32_t Make(const char* text, const ess::InputSet& set, const char* unit = "null") {
        return ess::Create(text, set, unit, Linear());
    }
};

// Registers a 2-D table (first axis fastest) with axis tokens t1, t2 under a
// name unique to the process.
inline std::string AddGrid(const std::string& stem, const std::vector<double>& a1, const std::vector<double>& a2,
                           const std::vector<double>& values, const char* t1 = "soc", const char* t2 = "Temp") {
    static int count = 0;
    const std::string name = "/mem/ess/" + stem + std::to_string(++count) + ".data";
    std::vector<double> axes(a1);
    axes.insert(axes.end(), a2.begin(), a2.end());
    const int pts[2] = {static_cast<int>(a1.size()), static_cast<int>(a2.size())};
    rtablend_add(name.c_str(), 2, pts, axes.data(), values.data(), nullptr);
    const char* tokens[2] = {t1, t2};
    rtable_add_tokens(name.c_str(), 1, tokens, 2);
    return name;
}

}  // namespace esstest
