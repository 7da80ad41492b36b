// The text of the real window, measured from a screenshot: builds the same
// window headless (at the same device pixel ratio, given by QT_SCALE_FACTOR)
// to know where each label lies and what it shows, then checks in the
// screenshot's pixels that the heading's and the answer's strokes are at
// least 1.5 times as heavy as the operators' and that their letters stand
// at their face's gaps.
//
// Usage: window_text_probe SHOT.png WINDOW_X WINDOW_Y ANSWER
// (WINDOW_X, WINDOW_Y: the client area's top-left corner in the shot, in
// its pixels; ANSWER: the answer label's text, lines ended by CR).
// Prints the figures; exit status 1 when a check fails, 2 on bad usage.

#include <QApplication>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <utility>

#include "form/form.h"
#include "text_pixels.h"
#include "ui/Unit1.h"

namespace {

constexpr QRgb kSkyBlue = qRgb(form::kSkyBlue.red, form::kSkyBlue.green, form::kSkyBlue.blue);

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() != 5) {
    std::fprintf(stderr, "usage: window_text_probe SHOT.png WINDOW_X WINDOW_Y ANSWER\n");
    return 2;
  }
  const QImage shot = QImage(arguments[1]).convertToFormat(QImage::Format_RGB32);
  if (shot.isNull()) {
    std::fprintf(stderr, "window_text_probe: cannot read %s\n", qPrintable(arguments[1]));
    return 2;
  }
  const QPoint window(arguments[2].toInt(), arguments[3].toInt());

  TForm1 form;
  form.Label5->SetCaption(arguments[4]);
  const qreal ratio = form.devicePixelRatioF();
  auto crop = [&](const QWidget* label) {
    return shot.copy(QRect(window + label->pos() * ratio, label->size() * ratio));
  };

  // The operators between the fields of the first row, in Label2's
  // coordinates: the parts of the label that no field covers.
  const int label_left = form.Label2->x();
  QList<QRect> operators;
  // From the label's start to the b-field, between the b- and c-fields,
  // and from the c-field to the label's end.
  auto field = [&form](std::size_t coefficient) { return form.Fields[coefficient]->geometry(); };
  const int label_right = label_left + form.Label2->width();
  for (const auto& [left, right] : {std::pair{label_left, field(1).left()},
                                    std::pair{field(1).right() + 2, field(2).left()},
                                    std::pair{field(2).right() + 2, label_right}}) {
    operators << QRect(QPoint((left - label_left) * ratio, 0),
                       QPoint((right - 1 - label_left) * ratio - 1, form.Label2->height() * ratio - 1));
  }
  const double regular = uitest::StrokeThickness(crop(form.Label2), operators, kSkyBlue);
  const QImage heading_image = crop(form.Label1);
  const QImage answer_image = crop(form.Label5);
  const double heading = uitest::StrokeThickness(heading_image, {heading_image.rect()}, kSkyBlue);
  const double answer = uitest::StrokeThickness(answer_image, {answer_image.rect()}, kSkyBlue);
  std::printf("strokes at a device pixel ratio of %g: operators %.2f, heading %.2f, answer %.2f device pixels\n", ratio,
              regular, heading, answer);
  bool ok = true;
  if (regular <= 0 || heading < 1.5 * regular || answer < 1.5 * regular) {
    std::printf("FAIL: the bold labels' strokes are not 1.5 times the operators'\n");
    ok = false;
  }
  for (const auto& [name, label, image] :
       {std::tuple{"heading", form.Label1, heading_image}, std::tuple{"answer", form.Label5, answer_image}}) {
    int pairs = 0;
    const QStringList misses = uitest::LetterGapMisses(image, *label, ratio, kSkyBlue, &pairs);
    std::printf("%s: %d letter pairs, %lld off their face's gap\n", name, pairs, static_cast<long long>(misses.size()));
    if (pairs == 0 || !misses.isEmpty()) {
      std::printf("FAIL: %s letter gaps: %s\n", name, qPrintable(misses.join(QStringLiteral("; "))));
      ok = false;
    }
  }
  return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
