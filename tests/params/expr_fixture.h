// Shared fixture of the expression and global-parameter tests: a fresh system
// made current, and every runtime message captured into a string.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/test_system.h"
#include "params/expr_tree.h"
#include "params/globalparams.h"
#include "runtime/discontinuity.h"
#include "runtime/runflags.h"

inline std::string& CapturedText() { return zeltest::AllText(); }

class ExprTest : public ::testing::Test {
protected:
    ZELSystem* sys = nullptr;

    // Evaluations here are never the system's first.
    void SetUp() override { zeltest::OpenSystem(&sys, 4, true); }
    void TearDown() override { zeltest::CloseSystem(&sys); }

    std::string Output() const { return CapturedText(); }
    void ClearOutput() { zeltest::ClearText(); }

    // Parses text over the given variable names (copied into mutable storage).
    int Parse(const std::string& text, const std::vector<std::string>& names = {}, int quiet = 0) {
        store_.assign(names.begin(), names.end());
        ptrs_.clear();
        for (auto& s : store_) ptrs_.push_back(s.data());
        return CheckExpressionAndTokensQuietly(nullptr, text.c_str(), static_cast<int>(ptrs_.size()),
                                               ptrs_.empty() ? nullptr : ptrs_.data(), 1, quiet);
    }
    // Evaluates a handle; returns the success flag, the value in *v.
    int Eval(int h, std::vector<double> values, double* v) {
        values.push_back(0.0);   // never an empty array
        return expeval_(&h, values.data(), v);
    }
    double Value(int h, std::vector<double> values) {
        double v = 0.0;
        EXPECT_EQ(Eval(h, std::move(values), &v), 1) << Output();
        return v;
    }
    // Sets the discontinuity mode of the call under way (0 free, 1 keep, 2 keep and report).
    void Mode(int32_t flag) { disini_(&flag); }
    // 1 when a locked node reported a would-be switch since Mode(2).
    bool SwitchReported() { return getnfg_() > 2; }

private:
    std::vector<std::string> store_;
    std::vector<char*> ptrs_;
};
