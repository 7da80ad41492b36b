/*
 * Turns a solve's outcome into the answer text or the data-error box, and cuts a label's text into
 * lines.
 */
#include "form/click.h"

#include <utility>

namespace form {

ClickOutcome Click(const solver::CoefficientTexts& texts, const solver::RegionalNumberSettings& settings) noexcept {
  solver::SolveOutcome outcome = solver::SolveSystem(texts, settings);
  if (auto* answer = std::get_if<std::string>(&outcome)) return ShowAnswer{std::move(*answer)};
  return ShowDataError{};
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    // Skips the LF of a CR LF, so the pair ends one line, not two.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // Runs even for empty text, so there is at least one line.
  lines.push_back(text.substr(start));
  return lines;
}

}  // namespace form
