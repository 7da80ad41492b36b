// The page's door into the solver: the twelve field texts and the decimal
// separator go in, the answer text or the data-error text comes out. The page
// writes the texts into memory it takes with web_alloc and reads the outcome
// back through web_outcome_text / web_outcome_length; nothing here keeps
// state between calls except the last outcome. What a press of the button
// does is form::Click's, as in the desktop window.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "form/click.h"
#include "form/form.h"
#include "solver/regional_settings.h"
#include "solver/solve_system.h"

namespace {

// The last answer, and what the page is to show: that answer or the
// data-error text, which is shown from where it stands so that reporting a
// data error never needs memory.
std::string g_answer;
std::string_view g_outcome;

}  // namespace

extern "C" {

// Memory for the texts; the page frees it after the call. Null when memory
// runs out, which the page reports as a data error.
__attribute__((export_name("web_alloc"))) void* web_alloc(std::uint32_t bytes) {
  return std::malloc(bytes == 0 ? 1 : bytes);
}

__attribute__((export_name("web_free"))) void web_free(void* block) { std::free(block); }

// texts: the twelve UTF-8 texts one after another, lengths: their twelve byte
// counts, in the order a1, b1, c1, d1, a2, ..., d3. separator: one Unicode
// code point. Null texts (the page could not get memory for them) give the
// data error. Returns 1 for an answer, 0 for the data error; either way the
// text to show is web_outcome_text()[0 .. web_outcome_length()).
__attribute__((export_name("web_solve"))) int web_solve(const char* texts, const std::uint32_t* lengths,
                                                        std::uint32_t separator) {
  if (texts == nullptr || lengths == nullptr) {
    g_outcome = form::kDataErrorBox.text;
    return 0;
  }
  solver::CoefficientTexts fields;
  std::size_t offset = 0;
  for (std::size_t i = 0; i < solver::kCoefficientCount; ++i) {
    fields[i] = std::string_view(texts + offset, lengths[i]);
    offset += lengths[i];
  }
  solver::RegionalNumberSettings settings;
  settings.decimal_separator = static_cast<char32_t>(separator);
  form::ClickOutcome outcome = form::Click(fields, settings);
  if (auto* answer = std::get_if<form::ShowAnswer>(&outcome)) {
    g_answer = std::move(answer->text);
    g_outcome = g_answer;
    return 1;
  }
  g_outcome = std::get<form::ShowDataError>(outcome).box->text;
  return 0;
}

__attribute__((export_name("web_outcome_text"))) const char* web_outcome_text() { return g_outcome.data(); }

__attribute__((export_name("web_outcome_length"))) std::uint32_t web_outcome_length() {
  return static_cast<std::uint32_t>(g_outcome.size());
}

}  // extern "C"
