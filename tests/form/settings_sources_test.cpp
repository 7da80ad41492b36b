// The order of the number settings' sources, over made-up sources: which
// source wins, what falls through and what does not.
#include "form/settings_sources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

// Locales by name, each with its separator; variables; desktop names.
class MadeUpSources : public form::SettingsSources {
 public:
  std::map<std::string, std::string> variables;
  std::vector<std::string> desktop;
  std::map<std::string, char32_t> locales = {
      {"ru", U','}, {"de", U','}, {"C", U'.'}, {"ar", U'\u066B'}, {"e-locale", U'e'}, {"nul-locale", U'\0'}};

  const char* Variable(const char* name) const override {
    const auto found = variables.find(name);
    return found != variables.end() ? found->second.c_str() : nullptr;
  }
  std::vector<std::string> DesktopLocales() const override { return desktop; }
  std::optional<solver::RegionalNumberSettings> LocaleSettings(const std::string& name) const override {
    const auto found = locales.find(name);
    if (found == locales.end()) return std::nullopt;
    return solver::RegionalNumberSettings{found->second};
  }
};

struct OrderCase {
  const char* name;
  std::map<std::string, std::string> variables;
  std::vector<std::string> desktop;
  char32_t separator;
};

// Fault: the desktop taken over LC_ALL or under LC_NUMERIC, an empty value
// taken as a locale name, an unusable desktop name read, a missing
// variable's locale falling through (the C library does not), or a symbol
// that breaks the number syntax let through.
TEST(SettingsSources, ChoosesInOrder) {
  const OrderCase cases[] = {
      {"nothing at all gives a dot", {}, {}, U'.'},
      {"LANG alone", {{"LANG", "ru"}}, {}, U','},
      {"LC_NUMERIC over LANG", {{"LC_NUMERIC", "C"}, {"LANG", "ru"}}, {}, U'.'},
      {"LC_ALL over LC_NUMERIC", {{"LC_ALL", "ru"}, {"LC_NUMERIC", "C"}}, {}, U','},
      {"the desktop over LC_NUMERIC and LANG", {{"LC_NUMERIC", "C"}, {"LANG", "C"}}, {"ru"}, U','},
      {"LC_ALL over the desktop", {{"LC_ALL", "C"}}, {"ru"}, U'.'},
      {"an empty LC_ALL is no override", {{"LC_ALL", ""}, {"LANG", "C"}}, {"ru"}, U','},
      {"an empty LC_NUMERIC leaves LANG", {{"LC_NUMERIC", ""}, {"LANG", "ru"}}, {}, U','},
      {"the desktop's names in their order", {}, {"C", "ru"}, U'.'},
      {"a desktop name not installed falls through to the next", {{"LANG", "C"}}, {"xx", "ru"}, U','},
      {"a desktop path falls through", {{"LANG", "C"}}, {"/usr/lib/locale/ru", "de"}, U','},
      {"no usable desktop name: LC_NUMERIC", {{"LC_NUMERIC", "ru"}}, {"", "xx", "ru\n"}, U','},
      {"LC_ALL not installed gives a dot", {{"LC_ALL", "xx"}, {"LANG", "ru"}}, {"ru"}, U'.'},
      {"LC_NUMERIC not installed gives a dot, not LANG", {{"LC_NUMERIC", "xx"}, {"LANG", "ru"}}, {}, U'.'},
      {"a separator outside ASCII", {{"LANG", "ar"}}, {}, U'\u066B'},
      {"a desktop 'e' becomes a dot and stops there", {{"LANG", "ru"}}, {"e-locale", "de"}, U'.'},
      {"an LC_ALL 'e' becomes a dot", {{"LC_ALL", "e-locale"}}, {}, U'.'},
      {"a NUL separator becomes a dot", {{"LANG", "nul-locale"}}, {}, U'.'},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    MadeUpSources sources;
    sources.variables = c.variables;
    sources.desktop = c.desktop;
    EXPECT_EQ(static_cast<std::uint32_t>(form::ChooseNumberSettings(sources).decimal_separator),
              static_cast<std::uint32_t>(c.separator));
  }
}

// Fault: a path, a blank or a control character passed on to the system
// as a locale name, or an ordinary name refused.
TEST(SettingsSources, PlainLocaleNames) {
  for (const std::string& plain : {std::string("ru_RU.UTF-8"), std::string("sr_RS@latin"), std::string("ru-RU"),
                                   std::string("C"), std::string("en_US.ISO-8859-1"), std::string(255, 'C')}) {
    SCOPED_TRACE(plain);
    EXPECT_TRUE(form::IsPlainLocaleName(plain));
  }
  for (const std::string& unusable :
       {std::string(""), std::string("/usr/lib/locale/C.utf8"), std::string("../ru_RU.UTF-8"), std::string("."),
        std::string(".."), std::string("C "), std::string("C\t"), std::string("C\n"), std::string("ru_RU\0x", 7),
        std::string(256, 'C')}) {
    SCOPED_TRACE(unusable);
    EXPECT_FALSE(form::IsPlainLocaleName(unusable));
  }
}

}  // namespace
