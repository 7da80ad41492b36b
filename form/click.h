// What a press of the button does, for every front end: the twelve field
// texts and the number settings in, the answer label's new text or the
// data-error box out. A front end only reads its fields and shows the
// outcome.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "form/form.h"
#include "solver/regional_settings.h"
#include "solver/solve_system.h"

namespace form {

// The answer label's new text: "Ответ:", the x-, y- and z-lines, each
// ended from the next by a single CR. The label keeps its text when it is
// already this one.
struct ShowAnswer {
  std::string text;
};

// The data-error box, to be shown modally; the answer label keeps what it
// had.
struct ShowDataError {
  const Box* box = &kDataErrorBox;
};

using ClickOutcome = std::variant<ShowAnswer, ShowDataError>;

// texts: the fields' texts in the order a1, b1, c1, d1, a2, ..., d3, UTF-8,
// exactly as the fields hold them. Never throws: running out of memory, as
// every other failure, is a data error.
ClickOutcome Click(const solver::CoefficientTexts& texts, const solver::RegionalNumberSettings& settings) noexcept;

// The lines a label shows for a text: every CR, LF or CR LF ends a line.
// The views point into text.
std::vector<std::string_view> Lines(std::string_view text);

}  // namespace form
