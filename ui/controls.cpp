#include "ui/controls.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPoint>
#include <QValidator>
#include <qdrawutil.h>

#include <algorithm>
#include <limits>

namespace ui {

// ---------------------------------------------------------------- WrappingLabel

WrappingLabel::WrappingLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  cell_ = MeasureCell(font());
  Measure();
}

void WrappingLabel::SetCaption(const QString& caption) {
  if (caption == text()) return;
  setText(caption);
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

QStringList WrappingLabel::LayOut(int wrap_width) const {
  const QString caption = text();
  QStringList paragraphs;
  qsizetype start = 0;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    const QChar c = caption[i];
    if (c != u'\r' && c != u'\n') continue;
    paragraphs << caption.mid(start, i - start);
    if (c == u'\r' && i + 1 < caption.size() && caption[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  paragraphs << caption.mid(start);

  const QFontMetrics metrics(font());
  if (!wordWrap()) return paragraphs;
  QStringList lines;
  for (const QString& paragraph : paragraphs) {
    if (metrics.horizontalAdvance(paragraph) <= wrap_width) {
      lines << paragraph;
      continue;
    }
    const QStringList words = paragraph.split(u' ');
    QString line = words.front();
    for (qsizetype k = 1; k < words.size(); ++k) {
      QString candidate = line + u' ' + words[k];
      if (metrics.horizontalAdvance(candidate) <= wrap_width) {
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
  const QFontMetrics metrics(font());
  int new_width = 0;
  if (text().isEmpty()) {
    new_width = metrics.horizontalAdvance(u' ');  // an empty caption measures as one blank
  } else {
    for (const QString& line : lines_) new_width = std::max(new_width, metrics.horizontalAdvance(line));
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
  painter.setPen(palette().color(foregroundRole()));
  for (qsizetype i = 0; i < lines_.size(); ++i) {
    painter.drawText(QPoint(0, static_cast<int>(i) * cell_.height() + cell_.ascent), lines_[i]);
  }
}

// ----------------------------------------------------------------- CoefficientField

namespace {
// The width of the sunken 3D border. QLineEdit keeps its text 2 pixels in
// from the sides of its contents by itself, which is where the border lies,
// so only the top and bottom need a margin.
constexpr int kBorder = 2;
}  // namespace

namespace {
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

CoefficientField::CoefficientField(QWidget* parent) : QLineEdit(parent) {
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
