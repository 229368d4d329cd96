// The benchmarks make their own system records, so each program attaches the
// services that the runtime reaches in the libraries above it before any
// record is made, as the model-control API does at instantiation: the linear
// analysis and the expression language.
#include "linalg/la_study.h"
#include "params/expr_tree.h"

namespace {
[[maybe_unused]] const int kLinearAnalysisAttached = ZelAttachLinearAnalysis();
[[maybe_unused]] const int kExpressionsAttached = ZelAttachExpressionLanguage();
}  // namespace
