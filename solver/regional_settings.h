// The one regional setting the number conversions follow: the decimal
// separator of the user's numeric locale.
#pragma once

#include <optional>
#include <string_view>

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

// The decimal symbol of the named locale by the same rule; nullopt when the
// name is empty, is not a plain locale name (a path, a blank, a control
// character, over 255 bytes) or names a locale that is not installed, so
// that the caller can go on to its next source.
std::optional<RegionalNumberSettings> ReadRegionalNumberSettingsOfLocale(std::string_view name);

// The order a desktop program follows: LC_ALL when set and not empty (an
// explicit override), else the desktop's format setting when it names a
// usable locale, else LC_NUMERIC, else LANG, else '.'.
RegionalNumberSettings ReadRegionalNumberSettings(std::string_view desktop_locale);

// Fills the process-wide record from the environment, or in the order above
// when the desktop's format setting is given. Runs once at start-up and
// again after every settings-change notice.
void LoadRegionalNumberSettings();
void LoadRegionalNumberSettings(std::string_view desktop_locale);

}  // namespace solver
