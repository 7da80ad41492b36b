/*
 * Picks the number settings by asking the sources in a fixed order until one decides. A non-empty
 * variable decides even when its locale is missing, while a desktop name that is malformed or not
 * installed only passes the turn on. Settings from a locale go through one check of their decimal
 * separator before they are returned.
 */
#include "form/settings_sources.h"

namespace form {
namespace {

// The value of a variable that is set and not empty, else nullptr.
const char* NonEmptyVariable(const SettingsSources& sources, const char* name) {
  const char* value = sources.Variable(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// An unusable separator discards the whole settings for the defaults.
solver::RegionalNumberSettings Usable(solver::RegionalNumberSettings settings) noexcept {
  return solver::UsableDecimalSeparator(settings.decimal_separator) ? settings : solver::RegionalNumberSettings{};
}

solver::RegionalNumberSettings OfVariable(const SettingsSources& sources, const char* value) {
  return Usable(sources.LocaleSettings(value).value_or(solver::RegionalNumberSettings{}));
}

}  // namespace

bool IsPlainLocaleName(std::string_view name) noexcept {
  if (name.empty() || name.size() > 255) return false;
  for (const char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                       c == '.' || c == '-' || c == '@' || c == '+' || c == '=' || c == ',';
    if (!plain) return false;
  }
  return name != "." && name != "..";
}

solver::RegionalNumberSettings ChooseNumberSettings(const SettingsSources& sources) {
  if (const char* all = NonEmptyVariable(sources, "LC_ALL")) return OfVariable(sources, all);
  for (const std::string& name : sources.DesktopLocales()) {
    if (!IsPlainLocaleName(name)) continue;
    // The first installed locale ends the search, even if Usable then swaps its settings for the
    // defaults.
    if (const auto settings = sources.LocaleSettings(name)) return Usable(*settings);
  }
  for (const char* variable : {"LC_NUMERIC", "LANG"}) {
    if (const char* value = NonEmptyVariable(sources, variable)) return OfVariable(sources, value);
  }
  return {};
}

}  // namespace form
