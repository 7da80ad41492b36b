// The window's description holds together as a window (every field and the
// button reachable by Tab once, controls that must not overlap apart, each
// row reading as its equation), and the button's flow gives the answer
// text or the data-error box.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "form/click.h"
#include "form/form.h"

namespace {

using form::Control;
using form::kControls;

// All four comparisons are strict, so controls that only share an edge do not overlap: with
// a.right() and b.left both 10, the second test is false.
bool Overlap(const form::Rect& a, const form::Rect& b) {
  return a.left < b.right() && b.left < a.right() && a.top < b.bottom() && b.top < a.bottom();
}

std::string Describe(const form::Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

// Coefficients count from 0 to 11 in the order a1 ... d3. Going through kFieldIndices keeps the
// tests independent of where the fields stand in kControls.
const Control& FieldOf(std::size_t coefficient) { return kControls[form::kFieldIndices[coefficient]]; }

TEST(FormTest, TabVisitsEveryFieldInCoefficientOrderThenTheButtonOnce) {
  std::vector<std::size_t> expected(form::kFieldIndices.begin(), form::kFieldIndices.end());
  expected.push_back(form::kButtonIndex);
  const std::vector<std::size_t> order(form::kTabOrder.begin(), form::kTabOrder.end());
  EXPECT_EQ(order, expected);
  // kTabOrder is filled by position: a position given twice or skipped
  // would leave another control's place in it.
  std::set<int> positions;
  for (const Control& control : kControls) {
    if (control.tab_position) {
      // insert gives false in second when the position is already taken, so the message names the
      // control that repeats it.
      EXPECT_TRUE(positions.insert(*control.tab_position).second) << control.name;
    }
    if (control.kind == form::Kind::kLabel) {
      EXPECT_FALSE(control.tab_position) << control.name << " takes the focus";
    }
  }
  EXPECT_EQ(positions.size(), order.size());
  // For positions from 0 up, n different values whose largest is n - 1 leave no gap. Positions 0,
  // 1 and 3 would fail here: there are three of them, but the largest plus one is 4.
  EXPECT_EQ(*positions.rbegin() + 1, static_cast<int>(order.size()));
}

TEST(FormTest, NamesAreUniqueAndEveryFieldIsNamedForAssistiveTechnology) {
  // The window's own name goes in first, so a control that reuses it fails as a duplicate.
  std::set<std::string_view> names{form::kWindow.name};
  std::set<std::string_view> accessible;
  for (const Control& control : kControls) {
    EXPECT_TRUE(names.insert(control.name).second) << control.name;
    if (control.kind == form::Kind::kField) {
      EXPECT_TRUE(accessible.insert(control.accessible_name).second) << control.name;
      EXPECT_FALSE(control.accessible_name.empty()) << control.name;
    }
  }
  // The kinds and the index table must agree on the number of fields: a kField control left out of
  // kFieldIndices makes the left side larger.
  EXPECT_EQ(accessible.size(), form::kFieldIndices.size());
}

// Field i holds coefficient i: row by row, each row a, b, c, d from left to
// right. A swapped column or row in the table would read the system wrongly.
TEST(FormTest, FieldsStandInTheOrderTheCoefficientsAreRead) {
  for (std::size_t i = 1; i < form::kFieldIndices.size(); ++i) {
    const form::Rect& before = FieldOf(i - 1).rect;
    const form::Rect& here = FieldOf(i).rect;
    SCOPED_TRACE(std::string(FieldOf(i).name));
    // Four fields make a row, so i = 4 and i = 8 open the second and third rows, and the field
    // before them is the d-field of the row above.
    if (i % 4 == 0) {
      EXPECT_GE(here.top, before.bottom()) << "a new row starts below the last";
      EXPECT_LT(here.left, before.left);
    } else {
      EXPECT_EQ(here.top, before.top) << "a row is one line";
      EXPECT_GT(here.left, before.right()) << "and runs left to right";
    }
  }
}

TEST(FormTest, FieldsAndTheButtonLieInsideTheClientAreaAndApart) {
  // The controls' rectangles are measured from the client area's own corner, hence the origin 0,
  // 0.
  const form::Rect client{0, 0, form::kWindow.client_size.width, form::kWindow.client_size.height};
  std::vector<const Control*> solid;
  for (const Control& control : kControls) {
    // Labels stay out because an operator label overlaps its b- and c-fields by design;
    // LabelsLieWhereTheirTextReads checks them by other rules.
    if (control.kind != form::Kind::kLabel) solid.push_back(&control);
  }
  for (const Control* control : solid) {
    const form::Rect& r = control->rect;
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right() <= client.width && r.bottom() <= client.height)
        << control->name << " at " << Describe(r);
    // The bounds check above would accept a rectangle of no width or height.
    EXPECT_TRUE(r.width > 0 && r.height > 0) << control->name;
  }
  for (std::size_t a = 0; a < solid.size(); ++a) {
    // Starting at a + 1 compares each pair once and no control with itself.
    for (std::size_t b = a + 1; b < solid.size(); ++b) {
      EXPECT_FALSE(Overlap(solid[a]->rect, solid[b]->rect))
          << solid[a]->name << " " << Describe(solid[a]->rect) << " and " << solid[b]->name << " "
          << Describe(solid[b]->rect);
    }
  }
}

// Each operator label lies in its row, starts right of the a-field, ends
// left of the d-field, and runs under the b- and c-fields, which hide its
// two runs of blanks; the heading and the four lines of an answer touch no
// field and no button.
TEST(FormTest, LabelsLieWhereTheirTextReads) {
  for (std::size_t row = 0; row < form::kOperatorIndices.size(); ++row) {
    const Control& label = kControls[form::kOperatorIndices[row]];
    SCOPED_TRACE(std::string(label.name));
    // The row's four fields follow one another from 4 * row; row 2 takes fields 8 to 11.
    const form::Rect& a = FieldOf(4 * row).rect;
    const form::Rect& b = FieldOf(4 * row + 1).rect;
    const form::Rect& c = FieldOf(4 * row + 2).rect;
    const form::Rect& d = FieldOf(4 * row + 3).rect;
    const form::Rect& r = label.rect;
    EXPECT_TRUE(r.top > a.top && r.bottom() < a.bottom()) << Describe(r) << " in the row at " << Describe(a);
    EXPECT_GT(r.left, a.right());
    EXPECT_LT(r.right(), d.left);
    EXPECT_TRUE(b.left > r.left && c.right() < r.right()) << "b and c within " << Describe(r);
    for (std::size_t other = 0; other < form::kOperatorIndices.size(); ++other) {
      if (other != row) {
        EXPECT_FALSE(Overlap(r, kControls[form::kOperatorIndices[other]].rect));
      }
    }
  }
  form::Rect answer = kControls[form::kAnswerIndex].rect;
  // Only this copy is stretched, to the four lines that the heading word, x, y and z take in the
  // label's font. The height in the table plays no part in the check.
  answer.height = 4 * form::FontOf(kControls[form::kAnswerIndex].font).cell_height;
  for (const form::Rect& label : {kControls[form::kHeadingIndex].rect, answer}) {
    for (const Control& control : kControls) {
      if (control.kind != form::Kind::kLabel) {
        EXPECT_FALSE(Overlap(label, control.rect)) << Describe(label) << " and " << control.name;
      }
    }
  }
}

// ------------------------------------------------------------ the click

struct ClickCase {
  const char* name;
  // These are views of string literals, which live as long as the program. An empty initializer
  // gives twelve empty texts.
  solver::CoefficientTexts texts;
  char32_t separator;
  const char* answer;  // nullptr: the data error
};

// The first system is x + y + z = 6, x - y + z = 2, 2x + y - z = 1, with D = 6. In the
// zero-determinant case the second row's coefficients are twice the first's. 1e309 fits Extended
// and is refused only when it is rounded to double.
const ClickCase kClickCases[] = {
    {"integers", {"1", "1", "1", "6", "1", "-1", "1", "2", "2", "1", "-1", "1"}, U'.', "Ответ:\rx=1\ry=2\rz=3"},
    {"fifteen digits", {"3", "0", "0", "1", "0", "1", "0", "1", "0", "0", "1", "1"}, U'.',
     "Ответ:\rx=0.333333333333333\ry=1\rz=1"},
    {"a decimal comma read and written", {"1,5", "0", "0", "2,25", "0", "1", "0", "2", "0", "0", "1", "3"}, U',',
     "Ответ:\rx=1,5\ry=2\rz=3"},
    {"fields as typed, blanks included", {" 2 ", "+0", "0", "1e1", "0", "-4", "0", "2.", "0", "0", ".5", "-0.25"},
     U'.', "Ответ:\rx=5\ry=-0.5\rz=-0.5"},
    {"empty fields", {}, U'.', nullptr},
    {"the point under a comma", {"1.5", "0", "0", "1", "0", "1", "0", "1", "0", "0", "1", "1"}, U',', nullptr},
    {"a zero determinant", {"1", "2", "3", "1", "2", "4", "6", "2", "1", "1", "1", "1"}, U'.', nullptr},
    {"beyond the double range", {"1e309", "0", "0", "1", "0", "1", "0", "1", "0", "0", "1", "1"}, U'.', nullptr},
    {"a letter", {"1", "0", "0", "1", "0", "1", "0", "x", "0", "0", "1", "1"}, U'.', nullptr},
};

TEST(ClickTest, GivesTheAnswerTextOrTheDataErrorBox) {
  for (const ClickCase& c : kClickCases) {
    SCOPED_TRACE(c.name);
    solver::RegionalNumberSettings settings;
    settings.decimal_separator = c.separator;
    const form::ClickOutcome outcome = form::Click(c.texts, settings);
    if (c.answer != nullptr) {
      const auto* shown = std::get_if<form::ShowAnswer>(&outcome);
      // A failed ASSERT ends the whole test, not just this case, because the next line
      // dereferences the pointer.
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(shown->text, c.answer);
    } else {
      const auto* error = std::get_if<form::ShowDataError>(&outcome);
      ASSERT_NE(error, nullptr);
      // Compared by address: the outcome must point at kDataErrorBox itself, not at an equal copy.
      EXPECT_EQ(error->box, &form::kDataErrorBox);
    }
  }
}

TEST(ClickTest, TheAnswerShowsAsFourLines) {
  solver::RegionalNumberSettings settings;
  // Index 1 is the "fifteen digits" case, so reordering the table breaks this test. The separator
  // stays at its default, which has to be the point for the expected x.
  const form::ClickOutcome outcome = form::Click(kClickCases[1].texts, settings);
  ASSERT_TRUE(std::holds_alternative<form::ShowAnswer>(outcome));
  // The lines are views, so the outcome that owns the text is kept in a variable that outlives
  // them.
  const std::vector<std::string_view> lines = form::Lines(std::get<form::ShowAnswer>(outcome).text);
  EXPECT_EQ(lines, (std::vector<std::string_view>{"Ответ:", "x=0.333333333333333", "y=1", "z=1"}));
}

TEST(LinesTest, EveryCrLfOrCrLfEndsALine) {
  struct Case {
    const char* name;
    std::string_view text;
    std::vector<std::string_view> lines;
  };
  // A CR has to be looked at together with the next character. In "a\r\r\nb" the first CR ends "a"
  // alone, then CR LF ends an empty line as one break, which leaves three lines and not four.
  const Case cases[] = {
      {"no break", "x=1", {"x=1"}},
      {"empty", "", {""}},
      {"CR LF is one break", "a\r\nb", {"a", "b"}},
      {"LF then CR are two", "a\n\rb", {"a", "", "b"}},
      {"a lone LF", "a\nb", {"a", "b"}},
      {"a break at the end leaves an empty line", "a\r", {"a", ""}},
      {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(form::Lines(c.text), c.lines);
  }
}

}  // namespace
