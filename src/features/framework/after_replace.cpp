/*
 * Holds one process-wide view of the step list; setting it copies the span, not the steps.
 */
#include "features/framework/after_replace.h"

namespace zm::fw {

namespace {

std::span<const AfterReplaceStep> s_afterReplaceSteps;

} // namespace

void setAfterReplaceSteps(std::span<const AfterReplaceStep> steps) { s_afterReplaceSteps = steps; }

std::span<const AfterReplaceStep> afterReplaceSteps() { return s_afterReplaceSteps; }

} // namespace zm::fw
