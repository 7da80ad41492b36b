// Drives the real window through many solves and many data-error message
// boxes in a row and prints the resident memory along the way, to show that
// it stays flat. Runs on whatever Qt platform the environment selects (an X
// server, or QT_QPA_PLATFORM=offscreen).
//
//   window_memory [CLICKS [BOXES]]     (10000 and 1000 by default)
//
// Every click is a Return key press on Button1 followed by the processing of
// the events it caused (the label's repaint among them). The solves
// alternate between two systems whose answers differ in width, so the
// answer label really changes its text and size each time. Each message box
// is closed with Escape from inside its own modal loop.

#include <QApplication>
#include <QCoreApplication>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/Unit1.h"

namespace {

long ResidentKib() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  long value = -1;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmRSS: %ld kB", &value) == 1) break;
  }
  std::fclose(status);
  return value;
}

void Type(const char* const (&texts)[12]) {
  for (int i = 0; i < 12; ++i) Form1->Fields[static_cast<std::size_t>(i)]->setText(QString::fromUtf8(texts[i]));
}

void ClickButton() {
  QTest::keyClick(Form1->Button1, Qt::Key_Return);
  QCoreApplication::processEvents();
}

// Closes the message box once its modal loop runs; the timer fires inside
// that loop.
void CloseBoxWhenShown() {
  QTimer::singleShot(0, [] {
    QWidget* box = QApplication::activeModalWidget();
    if (box == nullptr) {
      CloseBoxWhenShown();
      return;
    }
    QTest::keyClick(box, Qt::Key_Escape);
  });
}

long Count(int argc, char** argv, int index, long fallback) {
  if (argc <= index) return fallback;
  const long value = std::strtol(argv[index], nullptr, 10);
  return value > 0 ? value : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const long clicks = Count(argc, argv, 1, 10000);
  const long boxes = Count(argc, argv, 2, 1000);

  int qt_argc = 1;
  QApplication application(qt_argc, argv);
  ui::SetUpApplication(application);
  Form1 = new TForm1;
  Form1->show();
  if (!QTest::qWaitForWindowExposed(Form1)) {
    std::fprintf(stderr, "window_memory: the window was not shown\n");
    return 1;
  }
  Form1->Button1->setFocus();

  const char* const integer_answer[12] = {"1", "1", "1", "6", "1", "-1", "1", "2", "2", "1", "-1", "1"};
  const char* const decimal_answer[12] = {"1.5", "-2.25", "0.75", "3", "2", "1", "-1", "0.5",
                                          "0.25", "3", "1.5", "-2"};
  const char* const empty[12] = {"", "", "", "", "", "", "", "", "", "", "", ""};

  std::printf("shown: VmRSS %ld KiB\n", ResidentKib());
  const long step = clicks >= 10 ? clicks / 10 : 1;
  long after_first_step = -1;
  for (long i = 1; i <= clicks; ++i) {
    Type(i % 2 != 0 ? integer_answer : decimal_answer);
    ClickButton();
    if (i % step == 0) {
      const long rss = ResidentKib();
      if (after_first_step < 0) after_first_step = rss;
      std::printf("solves %6ld: VmRSS %ld KiB  answer %s\n", i, rss,
                  Form1->Label5->text().replace(QLatin1Char('\r'), QLatin1Char('|')).toUtf8().constData());
    }
  }
  const long after_solves = ResidentKib();

  Type(empty);
  const long box_step = boxes >= 10 ? boxes / 10 : 1;
  long after_first_box_step = -1;
  for (long i = 1; i <= boxes; ++i) {
    CloseBoxWhenShown();
    ClickButton();
    if (i % box_step == 0) {
      const long rss = ResidentKib();
      if (after_first_box_step < 0) after_first_box_step = rss;
      std::printf("boxes  %6ld: VmRSS %ld KiB\n", i, rss);
    }
  }
  const long after_boxes = ResidentKib();

  std::printf("growth over solves %ld..%ld: %+ld KiB; over boxes %ld..%ld: %+ld KiB\n", step, clicks,
              after_solves - after_first_step, box_step, boxes, after_boxes - after_first_box_step);
  delete Form1;
  Form1 = nullptr;
  return 0;
}
