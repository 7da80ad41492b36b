// Where a program finds its number settings, and in which order. The order
// is the same for every desktop; what each source holds is the desktop's to
// say, through SettingsSources.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "solver/regional_settings.h"

namespace form {

// What one desktop offers: the process environment, the desktop's own
// format setting, and the system's locales.
class SettingsSources {
 public:
  virtual ~SettingsSources() = default;

  // An environment variable's value; nullptr when it is not set.
  virtual const char* Variable(const char* name) const = 0;
  // The locale names the desktop's format setting gives for numbers, in the
  // order they count; none where the desktop has no such setting. They come
  // from a file or a settings store anyone may have written.
  virtual std::vector<std::string> DesktopLocales() const = 0;
  // The number settings of the named locale; nullopt when it is not
  // installed.
  virtual std::optional<solver::RegionalNumberSettings> LocaleSettings(const std::string& name) const = 0;
};

// A desktop's locale name is used only if it looks like one: letters,
// digits and "_.-@+=,", 1 to 255 bytes, not "." or "..". A system would
// take a name with a slash as a path to locale data.
bool IsPlainLocaleName(std::string_view name) noexcept;

// LC_ALL when it is set and not empty (an explicit override), else the
// first desktop locale that is a plain name and installed, else LC_NUMERIC,
// else LANG (empty values count as unset), else '.'. A variable's locale
// that is not installed gives '.', as the C library resolves it; a
// separator that would break the number syntax (UsableDecimalSeparator)
// never comes out.
solver::RegionalNumberSettings ChooseNumberSettings(const SettingsSources& sources);

}  // namespace form
