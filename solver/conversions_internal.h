// Entry points of the conversions without their floating-point scope, for
// callers that already hold one (the solve command runs all of its fifteen
// conversions under a single scope).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "solver/extended.h"
#include "solver/number_to_text.h"
#include "solver/utf8.h"

namespace solver::internal {

// Precondition for both: a FloatingPointScope is active on this thread.
std::optional<Extended> ReadNumber(std::string_view text, const Utf8Char& separator) noexcept;
std::size_t WriteNumber(double value, const Utf8Char& separator, char* out) noexcept;

}  // namespace solver::internal
