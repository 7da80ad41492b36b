// The window as data: every place, size, colour, font, text, tab stop and
// accessible name of the main window and its 18 controls, and the
// data-error box, once, for every front end. Measures are pixels at 96
// pixels per inch with the layout's fonts; a front end scales them as its
// platform scales a window. Nothing here knows a toolkit: the Qt window, the
// web page (generated from this at build time) and any other desktop's
// window map it onto their own controls.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "solver/solve_system.h"

namespace form {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend constexpr bool operator==(Rgb, Rgb) = default;
};

struct Point {
  int x = 0;
  int y = 0;
};

struct Size {
  int width = 0;
  int height = 0;
};

// Client coordinates: the origin is the top-left corner of the client area.
struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  constexpr int right() const { return left + width; }    // one past the last column
  constexpr int bottom() const { return top + height; }   // one past the last row
};

// A font of the layout. The character height is the em height in pixels,
// without internal leading; the cell height is the font's line height (the
// character cell) at 96 dpi for the face named in kWindow.
struct Font {
  int character_height = 0;
  int cell_height = 0;
  bool bold = false;
  bool italic = false;
};

enum class FontRole {
  kWindow,   // the window's font; every control without a font of its own uses it
  kHeading,  // the heading's own font
  kAnswer,   // the answer label's own font
};

// What each kind of control does, on every desktop:
// - a label is static text without an access key; the keyboard never gives
//   it the focus, and where it and a field overlap the field hides it;
// - a field is a single-line text field with a sunken 3D border and no inner
//   margin at the left or right, empty at start, with no length limit and no
//   filter; entered by any means but a click inside it, it selects its whole
//   text, and without the focus it hides its selection;
// - the button is never the default or the cancel button: Enter in a field
//   does not press it; with the focus on it, Enter and Space press it and
//   the arrow keys move the focus as Tab (Right, Down) and Shift+Tab (Left,
//   Up) do. With Ctrl or Alt held, Tab moves nothing.
enum class Kind {
  kLabel,
  kField,
  kButton,
};

// How a label takes its size from its text.
enum class Sizing {
  kFixed,           // keeps the rectangle (fields, the button)
  kWidthAndHeight,  // lays the text out within its current width, then takes the widest line's width
  kHeightOnly,      // keeps its width and wraps within it; the height follows the lines
};

struct Control {
  std::string_view name;  // Qt's object name, the page's element id
  Kind kind = Kind::kLabel;
  // Where the control stands and, with the layout's fonts, how large it is.
  // A label that sizes itself measures its text again and takes its own
  // width and height, keeping the top-left corner; a field takes its height
  // from its font (the cell height plus kFieldHeightOverCell).
  Rect rect;
  std::string_view text;  // UTF-8; a label's lines end at each CR, LF or CR LF
  FontRole font = FontRole::kWindow;
  // nullopt: the system's text colour (window text) and, behind the text,
  // the window's colour on a label or the system's colours on a field and
  // the button.
  std::optional<Rgb> text_colour;
  std::optional<Rgb> background;
  Sizing sizing = Sizing::kFixed;
  bool word_wrap = false;   // a label's lines wider than its width break at blanks
  bool selectable = false;  // the mouse selects the label's text for copying; Tab still skips it
  // A tab stop's place in the Tab cycle (0 first; the cycle wraps at both
  // ends); nullopt for a control that Tab never reaches.
  std::optional<int> tab_position;
  // For assistive technology. An empty name means the control's text names
  // it. A label whose text only makes sense beside the fields it lies under
  // is hidden from assistive technology, the fields' names standing for it.
  std::string_view accessible_name;
  std::string_view accessible_description;
  bool hidden_from_assistive_technology = false;
  // The label whose text changes while the window is shown, announced as it
  // does (the answer).
  bool live = false;
};

struct Window {
  std::string_view name;   // Qt's object name, the page's element id
  std::string_view title;  // the title bar, the application's name, the data-error box's caption
  // The outer top-left corner of the frame in the screen's own pixels: it is
  // never scaled, and the window is neither centred nor placed by the system.
  Point designed_position;
  Size client_size;
  Rgb background;
  std::string_view face;           // the family of every font of the layout
  std::string_view narrow_fallback;  // a face close to its widths where it is missing
  // A sizeable frame with a title bar, system menu, minimise and maximise
  // boxes and no help button, opened in the normal state; no scroll bars,
  // and the controls never move when the window is resized.
  bool sizeable = true;
};

// The data-error box: modal, centred on the screen that shows the window,
// a dialog frame with a close box only, no icon, the message in the
// system's message font, one button that has the focus and is both the
// default and the cancel button. (Not "MessageBox": the Win32 headers
// make that a macro.)
struct Box {  // caption, text, button
  std::string_view caption;
  std::string_view text;
  std::string_view button;
};

// At start the focus is on the first tab stop (kTabOrder, below), its text
// selected.

// --------------------------------------------------------------- the values

inline constexpr Rgb kSkyBlue{0xA6, 0xCA, 0xF0};
inline constexpr Rgb kRed{0xFF, 0x00, 0x00};

inline constexpr Window kWindow = [] {
  Window w;
  w.name = "Form1";
  w.title = "Система уравнений";
  w.designed_position = {309, 260};
  w.client_size = {270, 345};
  w.background = kSkyBlue;
  w.face = "Tahoma";
  w.narrow_fallback = "DejaVu Sans Condensed";
  return w;
}();

// Character height, cell height, bold, italic.
inline constexpr Font kWindowFont{11, 13, false, false};
inline constexpr Font kHeadingFont{11, 13, true, true};
inline constexpr Font kAnswerFont{13, 16, true, false};

constexpr const Font& FontOf(FontRole role) {
  switch (role) {
    case FontRole::kHeading:
      return kHeadingFont;
    case FontRole::kAnswer:
      return kAnswerFont;
    case FontRole::kWindow:
      break;
  }
  return kWindowFont;
}

inline constexpr Box kDataErrorBox{kWindow.title, solver::kDataErrorText, "OK"};

// A field is its font's cell height plus this, so that with another font
// the text still fits.
inline constexpr int kFieldHeightOverCell = 8;

namespace layout {

// The grid of fields: each row reads as its equation, a-field "x+" b-field
// "y+" c-field "z=" d-field. The operator label of a row starts 6 right of
// the a-field and runs under the b- and c-fields, which cover its two runs
// of twelve blanks; it ends 6 left of the d-field.
inline constexpr int kColumnLefts[4] = {40, 96, 144, 191};
inline constexpr int kRowTops[3] = {53, 101, 144};
inline constexpr int kFieldWidth = 26;
inline constexpr int kFieldHeight = kWindowFont.cell_height + kFieldHeightOverCell;
inline constexpr int kOperatorsLeft = 72;
inline constexpr int kOperatorsBelowFieldTop = 3;  // the label's text lines up with the fields' text
inline constexpr Size kOperatorsSize{113, kWindowFont.cell_height};
// "x+", twelve blanks, "y+", twelve blanks, "z=".
inline constexpr std::string_view kOperators = "x+            y+            z=";

inline constexpr Rect kHeadingRect{8, 8, 251, 2 * kHeadingFont.cell_height};  // its text takes two lines
// Empty, the answer measures as one blank; an answer is four lines.
inline constexpr Rect kAnswerRect{16, 184, 4, kAnswerFont.cell_height};
// The button spans the grid's width, 8 above the bottom of the client area.
inline constexpr int kButtonHeight = 41;
inline constexpr int kButtonBelowMargin = 8;
inline constexpr Rect kButtonRect{kColumnLefts[0], kWindow.client_size.height - kButtonBelowMargin - kButtonHeight,
                                  kColumnLefts[3] + kFieldWidth - kColumnLefts[0], kButtonHeight};

inline constexpr std::string_view kFieldNames[solver::kCoefficientCount] = {
    "Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7", "Edit8", "Edit9", "Edit10", "Edit11", "Edit12"};
inline constexpr std::string_view kCoefficientNames[solver::kCoefficientCount] = {
    "a1", "b1", "c1", "d1", "a2", "b2", "c2", "d2", "a3", "b3", "c3", "d3"};

// (Built member by member: GCC 12 warns of every member a designated
// initializer leaves to its default.)
constexpr Control Heading() {
  Control c;
  c.name = "Label1";
  c.kind = Kind::kLabel;
  c.rect = kHeadingRect;
  c.text = "Программа позволяет решить систему 3-х уравнений с 3-мя неизвестными:";
  c.font = FontRole::kHeading;
  c.background = kSkyBlue;  // its own colour, the same as the window's
  c.sizing = Sizing::kHeightOnly;
  c.word_wrap = true;
  return c;
}

constexpr Control Operators(std::string_view name, int row) {
  Control c;
  c.name = name;
  c.kind = Kind::kLabel;
  c.rect = {kOperatorsLeft, kRowTops[row] + kOperatorsBelowFieldTop, kOperatorsSize.width, kOperatorsSize.height};
  c.text = kOperators;
  c.sizing = Sizing::kWidthAndHeight;
  c.hidden_from_assistive_technology = true;
  return c;
}

// Field i holds coefficient i (a1, b1, c1, d1, a2, ..., d3): row by row, and
// the Tab cycle visits the fields in that order.
constexpr Control Field(int i) {
  Control c;
  c.name = kFieldNames[i];
  c.kind = Kind::kField;
  c.rect = {kColumnLefts[i % 4], kRowTops[i / 4], kFieldWidth, kFieldHeight};
  c.tab_position = i;
  c.accessible_name = kCoefficientNames[i];
  return c;
}

constexpr Control Answer() {
  Control c;
  c.name = "Label5";
  c.kind = Kind::kLabel;
  c.rect = kAnswerRect;
  c.font = FontRole::kAnswer;
  c.text_colour = kRed;
  c.sizing = Sizing::kWidthAndHeight;
  c.word_wrap = true;
  c.selectable = true;
  c.accessible_description = "Ответ: значения x, y и z, найденные по правилу Крамера";
  c.live = true;
  return c;
}

constexpr Control Button() {
  Control c;
  c.name = "Button1";
  c.kind = Kind::kButton;
  c.rect = kButtonRect;
  c.text = "Вычислить";
  c.tab_position = static_cast<int>(solver::kCoefficientCount);
  c.accessible_description = "Решает систему и показывает ответ";
  return c;
}

}  // namespace layout

// The controls in their declared order, which is also the order in which a
// front end creates them.
inline constexpr std::array<Control, 18> kControls = {
    layout::Heading(),         layout::Operators("Label2", 0),
    layout::Field(0),          layout::Field(1),
    layout::Field(2),          layout::Field(3),
    layout::Operators("Label3", 1),
    layout::Field(4),          layout::Field(5),
    layout::Field(6),          layout::Field(7),
    layout::Operators("Label4", 2),
    layout::Field(8),          layout::Field(9),
    layout::Field(10),         layout::Field(11),
    layout::Answer(),          layout::Button(),
};
inline constexpr std::size_t kControlCount = kControls.size();

// Where in kControls a control stands, found by name; kControlCount when no
// control has it.
constexpr std::size_t IndexOf(std::string_view name) {
  for (std::size_t i = 0; i < kControlCount; ++i) {
    if (kControls[i].name == name) return i;
  }
  return kControlCount;
}

// The controls the program's code speaks to.
inline constexpr std::size_t kHeadingIndex = IndexOf(layout::Heading().name);
inline constexpr std::size_t kAnswerIndex = IndexOf(layout::Answer().name);
inline constexpr std::size_t kButtonIndex = IndexOf(layout::Button().name);

// kControls' indices of the three operator labels, row by row.
inline constexpr std::array<std::size_t, 3> kOperatorIndices = [] {
  std::array<std::size_t, 3> indices{};
  std::size_t row = 0;
  for (std::size_t i = 0; i < kControlCount; ++i) {
    if (kControls[i].text == layout::kOperators) indices[row++] = i;
  }
  return indices;
}();

// kControls' index of the field of each coefficient, a1 ... d3.
inline constexpr std::array<std::size_t, solver::kCoefficientCount> kFieldIndices = [] {
  std::array<std::size_t, solver::kCoefficientCount> indices{};
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = IndexOf(layout::kFieldNames[i]);
  return indices;
}();

// kControls' indices of the tab stops in their Tab order.
inline constexpr auto kTabOrder = [] {
  constexpr std::size_t count = [] {
    std::size_t n = 0;
    for (const Control& control : kControls) n += control.tab_position.has_value();
    return n;
  }();
  std::array<std::size_t, count> order{};
  for (std::size_t i = 0; i < kControlCount; ++i) {
    if (const auto& position = kControls[i].tab_position) order[static_cast<std::size_t>(*position)] = i;
  }
  return order;
}();

}  // namespace form
