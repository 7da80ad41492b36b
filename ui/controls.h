// The three kinds of control on the window, each a Qt widget with the
// behaviour the window needs and Qt's widgets lack.
#pragma once

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include "ui/layout_font.h"

class QContextMenuEvent;
class QDropEvent;
class QFocusEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;
class QPaintEvent;

namespace ui {

// A static label that sizes itself to its text and draws it from its
// top-left corner. Every carriage return or line feed (or the pair CR LF)
// ends a line; with word wrap on, a line wider than the wrapping width is
// broken at blanks, and a run without blanks stays whole and widens the
// label. The height is the number of lines times the font's cell height.
// Qt's QLabel breaks lines neither at a lone CR nor at its own width, hence
// this class; the stored text (text()) is always exactly the caption given.
//
// Placing the text: the letters of a word follow the face's own advances
// (whole-pixel advances would leave uneven gaps inside words); each word
// ends on a whole pixel and every blank is the font's blank hinted to whole
// pixels, so that runs of blanks keep the widths the layout counts on. The
// outlines are drawn as paths at those fractional places, and a bold face
// with light outlines is drawn emboldened (SyntheticBoldWidth).
//
// A selectable label (SetSelectable) lets the mouse select its text: a drag
// selects from the press to the pointer, a double click all of it; Ctrl+C
// (or the platform's copy key) and Ctrl+A work while the label has the
// focus, which only a click gives it. The copy holds the selected part of
// each line, the lines joined with line feeds.
class WrappingLabel : public QLabel {
  Q_OBJECT

 public:
  enum class Sizing {
    kWidthAndHeight,  // wraps within the width it has, then takes the widest line's width
    kHeightOnly,      // keeps its width and wraps within it
  };

  explicit WrappingLabel(QWidget* parent);

  // Stores the caption, measures the label again and repaints; nothing
  // happens when the caption is the current one.
  void SetCaption(const QString& caption);

  void SetWordWrap(bool on);
  void SetSizing(Sizing sizing);

  // Lays the caption out at the current width and takes the size that
  // gives, keeping the top-left corner. Runs by itself whenever the caption
  // or the font changes.
  void Measure();

  // The lines as the last measurement laid them out; they are drawn so.
  QStringList Lines() const;
  int LineHeight() const { return cell_.height(); }

  // Where the character at an index of a line starts (or, at the line's
  // length, where the line ends), in the label's coordinates.
  qreal CharacterX(const QString& line, qsizetype index) const;

  void SetSelectable(bool on);
  // The selected text, lines joined with line feeds; empty without one.
  QString SelectedText() const;
  void SelectAll();

 protected:
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // A place in the laid-out text: before the character at index of a line.
  struct Place {
    qsizetype line = 0;
    qsizetype index = 0;
    friend bool operator==(const Place&, const Place&) = default;
    friend auto operator<=>(const Place&, const Place&) = default;
  };

  QStringList LayOut(int wrap_width) const;
  int LineWidth(const QString& line) const;
  Place PlaceAt(QPoint point) const;
  void ClearSelection();

  bool word_wrap_ = false;
  Sizing sizing_ = Sizing::kWidthAndHeight;
  CellMetrics cell_;
  QStringList lines_;
  bool selectable_ = false;
  bool dragging_ = false;
  Place anchor_;
  Place cursor_;
};

// A single-line field with a sunken 3D border and no inner margins.
// It has no length limit; it holds one line (a pasted or dropped text is
// cut at its first line break).
//
// Selection rules: entering the field from another control by any means
// other than a mouse click (Tab, Shift+Tab, an arrow key on the button, a
// programmatic focus) selects its whole text; a mouse click leaves the caret
// at the click with nothing selected. The selection is hidden while the
// field does not have the focus and shown again when the focus comes back by
// reactivating the window.
//
// Undo is bounded: QLineEdit keeps an undo record of some twenty bytes for
// every character an edit inserts or removes, and never gives the memory
// back, so a few pastes of a few million characters cost gigabytes. An edit
// by the user (keys, the context menu, a drop, a middle click, an input
// method) that would take the records kept since the history was last
// emptied past kUndoLimit characters is made by replacing the whole text
// instead, which empties the history: that edit and the ones before it can
// no longer be undone. Smaller edits undo as usual.
class CoefficientField : public QLineEdit {
  Q_OBJECT

 public:
  explicit CoefficientField(QWidget* parent);

  static constexpr qsizetype kUndoLimit = 65536;

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  // Whether QLineEdit may make an edit that inserts and removes `characters`
  // in all, keeping undo records for them; counts them when it may.
  bool UndoAffordable(qsizetype characters);
  // Puts the first line of `inserted` in place of the selection (at the
  // caret without one) by replacing the whole text, with no undo records.
  void ReplaceSelectionWithoutUndo(const QString& inserted);
  // The guarded forms of QLineEdit's paste(), cut() and del().
  void PasteBounded(QClipboard::Mode mode);
  void PasteFromClipboard();
  void CutBounded();
  void DeleteSelectionBounded();

  qsizetype undo_characters_ = 0;  // an upper bound of the records QLineEdit holds

  // Texts from this length on keep the caret lit instead of blinking (see
  // eventFilter).
  static constexpr qsizetype kSteadyCaretLength = 100000;
  void TextChanged();

  QObject* line_control_ = nullptr;  // QLineEdit's internal editing object
  bool steady_caret_ = false;

  // The selection that focus-out hid: start, length, and whether the caret
  // stood at its start.
  struct HiddenSelection {
    int start = 0;
    int length = 0;
    bool caret_at_start = false;
  };
  HiddenSelection hidden_;
};

// A push button that is never a default button. With the focus on it, Enter
// (or Return) clicks it, and the arrow keys move the focus: Left and Up to
// the previous control, Right and Down to the next, as Tab and Shift+Tab do.
class SolveButton : public QPushButton {
  Q_OBJECT

 public:
  SolveButton(const QString& caption, QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace ui
