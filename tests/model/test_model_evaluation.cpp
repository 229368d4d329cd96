// The battery-module model through the model-control API: initialisation,
// evaluation and the end of a run.
#include <cmath>

#include "model_fixture.h"

namespace {

class ModelRunTest : public ModelTest {
protected:
    int flag = 0;
    void Running() {
        SetUpSystem();
        ASSERT_EQ(InitME(1), 0) << zeltest::ErrText();
    }
    int Eval(double t, int f) {
        flag = f;
        return ZelsysFuncEvalME(sys, t, sys->states, sys->derivatives, nullptr, &flag);
    }
};

TEST_F(ModelRunTest, InitialisesSilentlyAndEvaluatesFinite) {
    Running();
    EXPECT_EQ(zeltest::ErrText(), "");
    ASSERT_EQ(Eval(0.0, 0), 0) << zeltest::ErrText();
    ASSERT_EQ(Eval(0.0, 1), 0) << zeltest::ErrText();
    for (int i = 0; i < 41; ++i) {
        EXPECT_TRUE(std::isfinite(sys->states[i])) << "state " << i;
        EXPECT_TRUE(std::isfinite(sys->derivatives[i])) << "derivative " << i;
    }
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(std::isfinite(sys->outputs[i])) << "output " << i;
}

}  // namespace
