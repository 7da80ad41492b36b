// The solve command behind a plain interface, compiled once for each
// extended arithmetic (see CMakeLists.txt) so that one benchmark binary can
// time both on the same systems.
#include <string>
#include <string_view>
#include <variant>

#include "solver/solve_system.h"

bool BACKEND_SOLVE(const std::string_view* texts, std::string* answer) noexcept {
  solver::CoefficientTexts views;
  for (std::size_t i = 0; i < views.size(); ++i) views[i] = texts[i];
  solver::SolveOutcome outcome = solver::SolveSystem(views, solver::RegionalNumberSettings{U'.'});
  if (std::string* text = std::get_if<std::string>(&outcome)) {
    answer->swap(*text);
    return true;
  }
  return false;
}
