// The number settings of the system's locales, read through POSIX without
// touching the process's own locale.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "form/settings_sources.h"
#include "solver/regional_settings.h"

namespace platform {

// The decimal symbol of the named locale, read afresh from its data.
// Exactly one character gives the separator; none, several, one that is not
// usable (UsableDecimalSeparator) or the C locale's "." give '.'. nullopt
// when the locale is not installed or the name is empty. The name goes to the C library as it
// is, so a desktop's name is checked first (form::IsPlainLocaleName).
std::optional<solver::RegionalNumberSettings> NumberSettingsOfLocale(const std::string& name);

// The sources of a program that follows no desktop setting: the process
// environment and the installed locales. A desktop's sources extend it with
// their own DesktopLocales.
class EnvironmentSettingsSources : public form::SettingsSources {
 public:
  const char* Variable(const char* name) const override;
  std::vector<std::string> DesktopLocales() const override { return {}; }
  std::optional<solver::RegionalNumberSettings> LocaleSettings(const std::string& name) const override {
    return NumberSettingsOfLocale(name);
  }
};

// The numeric locale as POSIX resolves it from the environment at this
// moment: LC_ALL, else LC_NUMERIC, else LANG, else '.'.
solver::RegionalNumberSettings NumberSettingsFromEnvironment();

}  // namespace platform
