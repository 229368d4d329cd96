// The harnesses make their own system records, so this program attaches the
// services that the runtime reaches in the libraries above it, before any
// record is made: the linear analysis and the expression language.
#include "linalg/la_study.h"
#include "params/expr_tree.h"

namespace {
[[maybe_unused]] const int kLinearAnalysisAttached = ZelAttachLinearAnalysis();
[[maybe_unused]] const int kExpressionsAttached = ZelAttachExpressionLanguage();
}  // namespace
