#include "ui/controls.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPoint>
#include <QRectF>
#include <QValidator>
#include <qdrawutil.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "form/click.h"

namespace ui {

// ---------------------------------------------------------------- WrappingLabel

WrappingLabel::WrappingLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setFocusPolicy(Qt::NoFocus);
  cell_ = MeasureCell(font());
  Measure();
}

void WrappingLabel::SetCaption(const QString& caption) {
  if (caption == text()) return;
  setText(caption);
  ClearSelection();
  Measure();
  update();
}

void WrappingLabel::SetWordWrap(bool on) {
  setWordWrap(on);
  Measure();
}

void WrappingLabel::SetSizing(Sizing sizing) {
  sizing_ = sizing;
  Measure();
}

QStringList WrappingLabel::Lines() const { return lines_; }

namespace {
// Advances in 26.6 fixed point sum to a whole number with a small error.
constexpr qreal kWholePixelSlack = 1.0 / 128;
}  // namespace

qreal WrappingLabel::CharacterX(const QString& line, qsizetype index) const {
  const int blank = QFontMetrics(WholePixelFont(font())).horizontalAdvance(u' ');
  const QFontMetricsF letters(font());
  qreal x = 0;
  for (qsizetype start = 0; start < index;) {
    if (line[start] == u' ') {
      // Words end on a whole pixel, as whole-pixel advances would end them.
      x = std::ceil(x - kWholePixelSlack) + blank;
      ++start;
      continue;
    }
    qsizetype end = line.indexOf(u' ', start);
    if (end < 0 || end > index) end = index;
    x += letters.horizontalAdvance(line.mid(start, end - start));
    start = end;
  }
  return x;
}

int WrappingLabel::LineWidth(const QString& line) const {
  // Where the last word ends; with blanks at the end, where they end.
  return qRound(CharacterX(line, line.size()));
}

QStringList WrappingLabel::LayOut(int wrap_width) const {
  // The line ends as every front end takes them (CR, LF, CR LF); they are
  // single bytes in UTF-8, so the text splits there.
  const QByteArray caption = text().toUtf8();
  QStringList paragraphs;
  for (const std::string_view line : form::Lines({caption.constData(), static_cast<std::size_t>(caption.size())})) {
    paragraphs << QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
  }

  if (!wordWrap()) return paragraphs;
  QStringList lines;
  for (const QString& paragraph : paragraphs) {
    if (LineWidth(paragraph) <= wrap_width) {
      lines << paragraph;
      continue;
    }
    const QStringList words = paragraph.split(u' ');
    QString line = words.front();
    for (qsizetype k = 1; k < words.size(); ++k) {
      QString candidate = line + u' ' + words[k];
      if (LineWidth(candidate) <= wrap_width) {
        line = std::move(candidate);
      } else {
        lines << line;
        line = words[k];
      }
    }
    lines << line;
  }
  return lines;
}

void WrappingLabel::Measure() {
  lines_ = LayOut(width());
  int new_width = 0;
  if (text().isEmpty()) {
    new_width = LineWidth(QStringLiteral(" "));  // an empty caption measures as one blank
  } else {
    for (const QString& line : lines_) new_width = std::max(new_width, LineWidth(line));
  }
  if (sizing_ == Sizing::kHeightOnly) new_width = width();
  resize(new_width, static_cast<int>(lines_.size()) * cell_.height());
}

void WrappingLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    cell_ = MeasureCell(font());
    Measure();
  }
}

void WrappingLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  const QColor ink = palette().color(foregroundRole());
  const Place from = std::min(anchor_, cursor_);
  const Place to = std::max(anchor_, cursor_);
  QPainterPath selection;
  for (qsizetype i = from.line; from != to && i <= to.line && i < lines_.size(); ++i) {
    const qreal left = CharacterX(lines_[i], i == from.line ? from.index : 0);
    const qreal right = CharacterX(lines_[i], i == to.line ? to.index : lines_[i].size());
    selection.addRect(QRectF(left, static_cast<qreal>(i * cell_.height()), right - left, cell_.height()));
  }
  painter.fillPath(selection, palette().color(QPalette::Highlight));
  // The outlines, placed at fractional positions; the glyph cache would
  // round them to whole device pixels.
  QPainterPath outlines;
  for (qsizetype i = 0; i < lines_.size(); ++i) {
    const QString& line = lines_[i];
    const qreal baseline = static_cast<qreal>(i * cell_.height() + cell_.ascent);
    for (qsizetype start = 0; start < line.size();) {
      if (line[start] == u' ') {
        ++start;
        continue;
      }
      qsizetype end = line.indexOf(u' ', start);
      if (end < 0) end = line.size();
      outlines.addText(QPointF(CharacterX(line, start), baseline), font(), line.mid(start, end - start));
      start = end;
    }
  }
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal bold_width = SyntheticBoldWidth(font());
  auto draw = [&](const QColor& colour) {
    if (bold_width > 0) {
      painter.setPen(QPen(colour, bold_width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    } else {
      painter.setPen(Qt::NoPen);
    }
    painter.setBrush(colour);
    painter.drawPath(outlines);
  };
  draw(ink);
  if (!selection.isEmpty()) {
    // The selected part once more, in the selection's text colour.
    painter.setClipPath(selection);
    draw(palette().color(QPalette::HighlightedText));
  }
}

// ----------------------------------------------------- WrappingLabel selection

void WrappingLabel::SetSelectable(bool on) {
  selectable_ = on;
  // A click gives the focus (for Ctrl+C); Tab never does.
  setFocusPolicy(on ? Qt::ClickFocus : Qt::NoFocus);
  if (on) {
    setCursor(Qt::IBeamCursor);
  } else {
    unsetCursor();
    ClearSelection();
  }
}

WrappingLabel::Place WrappingLabel::PlaceAt(QPoint point) const {
  if (lines_.isEmpty()) return {};
  Place place;
  place.line = std::clamp<qsizetype>(point.y() / std::max(1, cell_.height()), 0, lines_.size() - 1);
  if (point.y() < 0) return {place.line, 0};
  const QString& line = lines_[place.line];
  if (point.y() >= static_cast<int>(lines_.size()) * cell_.height()) return {place.line, line.size()};
  // Before the first character whose middle lies right of the point.
  place.index = line.size();
  for (qsizetype k = 0; k < line.size(); ++k) {
    if ((CharacterX(line, k) + CharacterX(line, k + 1)) / 2 > point.x()) {
      place.index = k;
      break;
    }
  }
  return place;
}

QString WrappingLabel::SelectedText() const {
  const Place from = std::min(anchor_, cursor_);
  const Place to = std::max(anchor_, cursor_);
  if (from == to) return {};
  QStringList pieces;
  for (qsizetype i = from.line; i <= to.line && i < lines_.size(); ++i) {
    const qsizetype begin = i == from.line ? from.index : 0;
    const qsizetype end = i == to.line ? to.index : lines_[i].size();
    pieces << lines_[i].mid(begin, end - begin);
  }
  return pieces.join(u'\n');
}

void WrappingLabel::SelectAll() {
  if (!selectable_ || lines_.isEmpty()) return;
  anchor_ = {};
  cursor_ = {lines_.size() - 1, lines_.back().size()};
  update();
}

void WrappingLabel::ClearSelection() {
  anchor_ = cursor_ = {};
  dragging_ = false;
}

void WrappingLabel::mousePressEvent(QMouseEvent* event) {
  if (!selectable_ || event->button() != Qt::LeftButton) {
    QLabel::mousePressEvent(event);
    return;
  }
  anchor_ = cursor_ = PlaceAt(event->position().toPoint());
  dragging_ = true;
  update();
}

void WrappingLabel::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) {
    QLabel::mouseMoveEvent(event);
    return;
  }
  cursor_ = PlaceAt(event->position().toPoint());
  update();
}

void WrappingLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_ || event->button() != Qt::LeftButton) {
    QLabel::mouseReleaseEvent(event);
    return;
  }
  cursor_ = PlaceAt(event->position().toPoint());
  dragging_ = false;
  update();
}

void WrappingLabel::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!selectable_ || event->button() != Qt::LeftButton) {
    QLabel::mouseDoubleClickEvent(event);
    return;
  }
  SelectAll();
}

void WrappingLabel::keyPressEvent(QKeyEvent* event) {
  if (selectable_ && event->matches(QKeySequence::Copy)) {
    const QString selected = SelectedText();
    if (!selected.isEmpty()) QGuiApplication::clipboard()->setText(selected);
    return;
  }
  if (selectable_ && event->matches(QKeySequence::SelectAll)) {
    SelectAll();
    return;
  }
  QLabel::keyPressEvent(event);
}

// ----------------------------------------------------------------- CoefficientField

namespace {
// The width of the sunken 3D border. QLineEdit keeps its text 2 pixels in
// from the sides of its contents by itself, which is where the border lies,
// so only the top and bottom need a margin.
constexpr int kBorder = 2;
}  // namespace

namespace {
// What stands before the first line break (CR or LF) of a text.
QString FirstLine(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' || text[i] == u'\n') return text.left(i);
  }
  return text;
}

// A field holds one line: what is pasted or dropped into it keeps its text up
// to its first line break (CR, LF or CR LF) and drops the rest, as
// single-line fields usually do. QLineEdit would keep the break in its text
// while showing it as a blank, so that the field looks right and reads as a
// data error. Every insertion ends with validate(), given the whole text
// with the caret just behind what was inserted; the field held no line
// break before, so a break in front of the caret lies in the insertion.
// Typed characters are never line breaks and pass unchanged.
class SingleLineValidator : public QValidator {
 public:
  using QValidator::QValidator;

  State validate(QString& input, int& pos) const override {
    qsizetype first = input.indexOf(QLatin1Char('\n'));
    const qsizetype cr = input.indexOf(QLatin1Char('\r'));
    if (cr >= 0 && (first < 0 || cr < first)) first = cr;
    if (first >= 0 && first < pos) {
      input.remove(first, pos - first);
      pos = static_cast<int>(first);
    }
    return Acceptable;
  }
};
}  // namespace

namespace {
// Blocks from this size on get a mapping of their own (see below).
constexpr int kOwnMappingBytes = 1 << 20;

// A field of a few million characters lays its text out in arrays of tens of
// megabytes, made anew at every edit. glibc's allocator raises its threshold
// for mapping a block on its own to the largest block freed, and then carves
// the next such arrays out of its heap, where their pieces stay resident
// after the text is gone (some 30 MiB more after a few pastes of five million
// characters). A fixed threshold keeps every large block mapped on its own
// and returned when freed; it costs a mapping per megabyte-sized block,
// which only such texts make.
void KeepLargeBlocksMappedOnTheirOwn() {
#ifdef __GLIBC__
  static const bool once = mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes) != 0;
  (void)once;
#endif
}
}  // namespace

CoefficientField::CoefficientField(QWidget* parent) : QLineEdit(parent) {
  KeepLargeBlocksMappedOnTheirOwn();
  setValidator(new SingleLineValidator(this));
  // A fixed direction: with the automatic one QLineEdit finds the direction
  // of the whole text anew at every paint and caret move, a scan of every
  // character. The field's texts are numbers, written left to right. The
  // widget's direction does not reach QLineEdit's editing object; the
  // direction key does, as it would from a keyboard that has it.
  setLayoutDirection(Qt::LeftToRight);
  {
    QKeyEvent direction(QEvent::KeyPress, Qt::Key_Direction_L, Qt::NoModifier);
    QLineEdit::keyPressEvent(&direction);
  }
  for (QObject* child : children()) {
    if (!child->isWidgetType() && child->inherits("QWidgetLineControl")) line_control_ = child;
  }
  if (line_control_ != nullptr) line_control_->installEventFilter(this);
  connect(this, &QLineEdit::textChanged, this, &CoefficientField::TextChanged);
  setFrame(false);
  setContentsMargins(0, kBorder, 0, kBorder);
  setTextMargins(0, 0, 0, 0);
  setAutoFillBackground(true);  // the whole field, border included, in the base colour
  setMaxLength(std::numeric_limits<int>::max());
}

void CoefficientField::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  switch (event->reason()) {
    case Qt::MouseFocusReason:  // the press places the caret
    case Qt::PopupFocusReason:  // back from the field's own context menu, nothing was hidden
      break;
    case Qt::ActiveWindowFocusReason:
      if (hidden_.length > 0) {
        if (hidden_.caret_at_start) {
          setSelection(hidden_.start + hidden_.length, -hidden_.length);
        } else {
          setSelection(hidden_.start, hidden_.length);
        }
      }
      break;
    default:
      selectAll();
      break;
  }
  hidden_ = {};
}

void CoefficientField::focusOutEvent(QFocusEvent* event) {
  if (event->reason() == Qt::PopupFocusReason) {
    QLineEdit::focusOutEvent(event);
    return;
  }
  HiddenSelection selection;
  if (hasSelectedText()) {
    selection.start = selectionStart();
    selection.length = selectionLength();
    selection.caret_at_start = cursorPosition() == selection.start;
  }
  QLineEdit::focusOutEvent(event);
  if (hasSelectedText()) {
    const int caret = cursorPosition();
    deselect();
    setCursorPosition(caret);
  }
  hidden_ = selection;
}

// Every paint of a QLineEdit measures its whole text again (its bounding
// rectangle, for the line height), so that a caret blink costs as much as
// laying out the text: a third of a core at a million characters. From
// kSteadyCaretLength characters on, the blink timer's ticks are dropped and
// the caret stays lit; everything else (typing, caret movement, selection,
// scrolling) is untouched. The editing object's only timer in a normal,
// non-password field is the blink timer.
bool CoefficientField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == line_control_ && event->type() == QEvent::Timer && steady_caret_) return true;
  return QLineEdit::eventFilter(watched, event);
}

void CoefficientField::TextChanged() {
  const bool steady = text().size() >= kSteadyCaretLength;
  if (steady == steady_caret_) return;
  steady_caret_ = steady;
  // The last tick may have left the caret dark: restarting the blinking
  // (which read-only mode stops) lights it again.
  if (steady && hasFocus() && !isReadOnly()) {
    setReadOnly(true);
    setReadOnly(false);
  }
}

void CoefficientField::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  QPainter painter(this);
  qDrawWinPanel(&painter, rect(), palette(), /*sunken=*/true);
}

// ---------------------------------------------------- CoefficientField's undo

bool CoefficientField::UndoAffordable(qsizetype characters) {
  if (characters > kUndoLimit - undo_characters_) return false;
  undo_characters_ += characters;
  return true;
}

void CoefficientField::ReplaceSelectionWithoutUndo(const QString& inserted) {
  const QString line = FirstLine(inserted);
  const int start = hasSelectedText() ? selectionStart() : cursorPosition();
  const int length = hasSelectedText() ? selectionLength() : 0;
  QString edited = text();
  edited.replace(start, length, line);
  setText(edited);  // empties QLineEdit's history
  setCursorPosition(start + static_cast<int>(line.size()));
  undo_characters_ = 0;
  emit textEdited(text());
}

void CoefficientField::PasteBounded(QClipboard::Mode mode) {
  if (isReadOnly()) return;
  const QString pasted = QGuiApplication::clipboard()->text(mode);
  if (UndoAffordable(selectedText().size() + pasted.size())) {
    // QLineEdit's paste() makes the paste an undo step of its own; the
    // selection clipboard goes in as QLineEdit's middle click puts it.
    if (mode == QClipboard::Clipboard) {
      paste();
    } else {
      insert(pasted);
    }
  } else {
    ReplaceSelectionWithoutUndo(pasted);
  }
}

void CoefficientField::PasteFromClipboard() { PasteBounded(QClipboard::Clipboard); }

void CoefficientField::CutBounded() {
  if (isReadOnly() || !hasSelectedText()) return;
  copy();
  DeleteSelectionBounded();
}

void CoefficientField::DeleteSelectionBounded() {
  if (isReadOnly() || !hasSelectedText()) return;
  if (UndoAffordable(selectionLength())) {
    del();
  } else {
    ReplaceSelectionWithoutUndo(QString());
  }
}

// QLineEdit's own handling of a key with the same outcome, but the edits
// that may be large go through the guarded forms above; every other key
// costs at most a record per character it types.
void CoefficientField::keyPressEvent(QKeyEvent* event) {
  if (isReadOnly()) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  if (event->matches(QKeySequence::Paste)) {
    PasteBounded(QClipboard::Clipboard);
    return;
  }
  if (event->matches(QKeySequence::Cut)) {
    CutBounded();
    return;
  }
  // The word and line deletions select what they remove, then remove it.
  const bool word_back = event->matches(QKeySequence::DeleteStartOfWord);
  const bool word_forward = event->matches(QKeySequence::DeleteEndOfWord);
  const bool to_line_end = event->matches(QKeySequence::DeleteEndOfLine);
  const bool whole_line = event->matches(QKeySequence::DeleteCompleteLine);
  if (word_back || word_forward || to_line_end || whole_line) {
    if (!hasSelectedText()) {
      if (word_back) cursorWordBackward(true);
      if (word_forward) cursorWordForward(true);
      if (to_line_end) end(true);
      if (whole_line) selectAll();
      if (to_line_end || whole_line) copy();
    }
    DeleteSelectionBounded();
    return;
  }
  const bool deleting = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
  const bool removes_selection = hasSelectedText() && (deleting || !event->text().isEmpty());
  if (removes_selection && !UndoAffordable(selectionLength() + event->text().size())) {
    ReplaceSelectionWithoutUndo(deleting ? QString() : event->text());
    return;
  }
  if (!removes_selection && !UndoAffordable(event->text().size() + 1)) {
    // The history is full: empty it, and let this key start it anew.
    const int caret = cursorPosition();
    setText(text());
    setCursorPosition(caret);
    undo_characters_ = event->text().size() + 1;
  }
  QLineEdit::keyPressEvent(event);
}

// QLineEdit's menu, with its paste, cut and delete made the guarded way.
// Its actions carry no names; they are known by their texts as QLineEdit
// gives them, through the translation the program installed (or in English
// where there is none): the text before the tab, the shortcut following it.
void CoefficientField::contextMenuEvent(QContextMenuEvent* event) {
  const QString paste = QCoreApplication::translate("QLineEdit", "&Paste");
  const QString cut = QCoreApplication::translate("QLineEdit", "Cu&t");
  const QString del = QCoreApplication::translate("QLineEdit", "Delete");
  QMenu* menu = createStandardContextMenu();
  for (QAction* action : menu->actions()) {
    const QString label = action->text().section(u'\t', 0, 0);
    void (CoefficientField::*bounded)() = nullptr;
    if (label == paste) bounded = &CoefficientField::PasteFromClipboard;
    if (label == cut) bounded = &CoefficientField::CutBounded;
    if (label == del) bounded = &CoefficientField::DeleteSelectionBounded;
    if (bounded == nullptr) continue;
    disconnect(action, &QAction::triggered, nullptr, nullptr);
    connect(action, &QAction::triggered, this, bounded);
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

void CoefficientField::dropEvent(QDropEvent* event) {
  // A move within the field is QLineEdit's (its texts are the field's own);
  // a drop from elsewhere inserts its first line where it is let go.
  const QString dropped = event->mimeData()->hasText() ? event->mimeData()->text() : QString();
  if (isReadOnly() || dropped.isEmpty() || event->source() == this || UndoAffordable(FirstLine(dropped).size())) {
    QLineEdit::dropEvent(event);
    return;
  }
  deselect();
  setCursorPosition(cursorPositionAt(event->position().toPoint()));
  ReplaceSelectionWithoutUndo(dropped);
  event->acceptProposedAction();
}

void CoefficientField::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton && !isReadOnly() && QGuiApplication::clipboard()->supportsSelection()) {
    // The selection clipboard goes in at the caret, as QLineEdit puts it.
    deselect();
    PasteBounded(QClipboard::Selection);
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

void CoefficientField::inputMethodEvent(QInputMethodEvent* event) {
  const qsizetype cost = selectionLength() + event->commitString().size();
  if (!isReadOnly() && hasSelectedText() && !UndoAffordable(cost)) ReplaceSelectionWithoutUndo(QString());
  QLineEdit::inputMethodEvent(event);
}

// --------------------------------------------------------------- SolveButton

SolveButton::SolveButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
  setAutoDefault(false);
  setDefault(false);
}

void SolveButton::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (modifiers == Qt::NoModifier) {
        click();
        return;
      }
      break;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
      // QAbstractButton would move the focus with Alt held too.
      if (modifiers & Qt::AltModifier) {
        event->ignore();
      } else {
        focusNextPrevChild(event->key() == Qt::Key_Right || event->key() == Qt::Key_Down);
      }
      return;
    default:
      break;
  }
  QPushButton::keyPressEvent(event);
}

}  // namespace ui
