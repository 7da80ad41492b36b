// The decimal symbol of the user's regional settings on Windows.
#pragma once

#include "solver/regional_settings.h"

namespace platform::windows {

// The thread's locale is made the user's default locale (the regional
// settings the user chose, with their own changes), and its decimal symbol
// is read as the user has set it. Exactly one character that can serve as a
// separator (solver::UsableDecimalSeparator) gives the separator; a failed
// call, an empty symbol or a longer one gives '.'.
solver::RegionalNumberSettings ReadUserNumberSettings() noexcept;

// The same, from one decimal symbol as the system gives it (UTF-16, without
// its terminating zero): separate so that the rule can be tested with
// symbols no locale on the test machine has.
solver::RegionalNumberSettings NumberSettingsFromSymbol(const wchar_t* symbol, int length) noexcept;

}  // namespace platform::windows
