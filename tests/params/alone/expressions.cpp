// A program that links only the runtime and the parameter library uses the
// runtime's table transform (processdata_) with expressions.  The expression
// language reaches the runtime by an explicit attach (the program's own call,
// or the creation of a model), never through which archive members the
// linker keeps.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/test_system.h"
#include "params/expr_tree.h"
#include "params/model.h"
#include "runtime/processdata.h"
#include "runtime/zelsystem.h"

namespace {

// Two axes of sizes 2 and 3; the pre-expression of axis 1 adds 1 (0, 1 become
// 1, 2), that of axis 2 does not compile and leaves the axis; the
// post-expression z + 10 x + 100 y sees the transformed axis values.
void ExpectTransformed() {
    const int32_t n = 2, sizes[2] = {2, 3};
    std::vector<double> axes = {0, 1, 5, 6, 7};
    std::vector<double> table = {1, 2, 3, 4, 5, 6};
    char pre1[] = "x+1", pre2[] = "q*", post[] = "z+10*x+100*y";
    char x[] = "x", y[] = "y", z[] = "z";
    char* pre[2] = {pre1, pre2};
    char* names[3] = {x, y, z};
    ASSERT_EQ(processdata_(&n, sizes, axes.data(), table.data(), pre, post, names), 1) << zeltest::ErrText();
    EXPECT_EQ(axes, (std::vector<double>{1, 2, 5, 6, 7}));
    // First axis fastest: (x, y) = (1, 5), (2, 5), (1, 6), (2, 6), (1, 7), (2, 7).
    EXPECT_EQ(table, (std::vector<double>{511, 522, 613, 624, 715, 726}));
}

TEST(ExpressionsAlone, TheProgramThatMakesTheSystemAttachesThem) {
    ASSERT_EQ(ZelAttachExpressionLanguage(), 0);
    ZELSystem* sys = nullptr;
    zeltest::OpenSystem(&sys, 1, false);
    ExpectTransformed();
    zeltest::CloseSystem(&sys);
}

TEST(ExpressionsAlone, CreatingAModelAttachesThem) {
    const ModelDef def{};
    ZelModel* model = nullptr;
    ASSERT_EQ(createModel(&model, &def, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    ZELSystem* sys = nullptr;
    ASSERT_EQ(createZELSystem(&sys, model, 0, 1), 0);
    SetGlobalSystem(sys);
    zeltest::ClearText();
    zelInstallFprintf(&zeltest::CapturePrinter);
    ExpectTransformed();
    ZelCallAtEnd(0);
    deleteZELSystem(&sys);   // the model goes with it
    SetGlobalSystem(nullptr);
    zelInstallFprintf(&std::vfprintf);
}

}  // namespace
