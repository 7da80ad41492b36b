// The one regional setting the number conversions follow: the decimal
// separator of the user's numeric locale.
#pragma once

namespace solver {

struct RegionalNumberSettings {
  // One Unicode code point. '.' when the locale gives none, or gives more
  // than one character.
  char32_t decimal_separator = U'.';
};

// The process-wide record that the conversions read when no settings are
// passed to them explicitly. Written only by LoadRegionalNumberSettings and
// SetRegionalNumberSettings, both on the user-interface thread and never
// while a conversion runs.
RegionalNumberSettings CurrentRegionalNumberSettings() noexcept;
void SetRegionalNumberSettings(RegionalNumberSettings settings) noexcept;

// Reads the decimal symbol of the numeric locale that POSIX resolves from
// the environment at this moment (LC_ALL, else LC_NUMERIC, else LANG; empty
// values count as unset), reading the locale data afresh. Exactly one
// character gives the separator; none, several, the C locale's "." or a
// locale that is not installed give '.'.
RegionalNumberSettings ReadRegionalNumberSettingsFromEnvironment();

// Fills the process-wide record from the environment. Runs once at start-up,
// before anything else, and again after every settings-change notice.
void LoadRegionalNumberSettings();

}  // namespace solver
