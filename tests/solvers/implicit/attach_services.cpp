// The implicit-driver tests make their own system records, so this program attaches
// the linear analysis to the runtime itself, before any record is made, as
// the model-control API does at instantiation.
#include "linalg/la_study.h"

namespace {
[[maybe_unused]] const int kLinearAnalysisAttached = ZelAttachLinearAnalysis();
}  // namespace
