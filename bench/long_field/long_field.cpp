// The window with a very long text in its focused field: how much processor
// it uses while idle (the caret blinks) and how long a key press takes to be
// answered, that is, handled and painted. Runs on whatever Qt platform the
// environment selects; run_long_field_bench.sh gives it a private X server.
//
//   long_field CHARACTERS [IDLE_SECONDS [KEYS]]   (5 s and 21 keys by default)
//
// Prints one line:
//   characters N idle_cpu_percent P key_median_ms M key_max_ms X home_end_ms H
// where P is the process's processor time over the idle wall time, M and X
// are over KEYS presses of a letter at the end of the text, each followed by
// a Backspace (so the text keeps its length), and H is the median of Home
// then End (the view scrolls across the whole text).

#include <sys/resource.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ui/Unit1.h"

namespace {

double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A key press and everything it causes, the repaint included.
double TimedKeys(std::initializer_list<Qt::Key> keys) {
  QElapsedTimer timer;
  timer.start();
  for (const Qt::Key key : keys) QTest::keyClick(Form1->Edit1, key);
  QCoreApplication::processEvents();
  Form1->Edit1->repaint();
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: long_field CHARACTERS [IDLE_SECONDS [KEYS]]\n");
    return 2;
  }
  const long characters = std::atol(argv[1]);
  const double idle_seconds = argc > 2 ? std::atof(argv[2]) : 5.0;
  const int keys = argc > 3 ? std::atoi(argv[3]) : 21;

  QApplication application(argc, argv);
  ui::SetUpApplication(application);
  Form1 = new TForm1;
  Form1->show();
  if (!QTest::qWaitForWindowExposed(Form1)) {
    std::fprintf(stderr, "long_field: the window was not shown\n");
    return 2;
  }
  Form1->activateWindow();
  Form1->Edit1->setFocus(Qt::MouseFocusReason);
  Form1->Edit1->setText(QString(static_cast<qsizetype>(characters), QLatin1Char('0')) + QLatin1Char('1'));
  Form1->Edit1->end(false);
  QCoreApplication::processEvents();
  Form1->Edit1->repaint();

  // Idle: the event loop runs with nothing to do but the caret's blinking.
  QTest::qWait(500);
  const double processor_before = ProcessorSeconds();
  QElapsedTimer wall;
  wall.start();
  QTimer::singleShot(static_cast<int>(idle_seconds * 1000), &application, &QCoreApplication::quit);
  application.exec();
  const double idle_percent = 100.0 * (ProcessorSeconds() - processor_before) / (wall.nsecsElapsed() / 1e9);

  std::vector<double> key_times, home_end_times;
  for (int i = 0; i < keys; ++i) {
    key_times.push_back(TimedKeys({Qt::Key_A}));
    (void)TimedKeys({Qt::Key_Backspace});
  }
  for (int i = 0; i < std::max(3, keys / 4); ++i) home_end_times.push_back(TimedKeys({Qt::Key_Home, Qt::Key_End}));

  std::printf("characters %ld idle_cpu_percent %.2f key_median_ms %.2f key_max_ms %.2f home_end_ms %.2f\n",
              characters, idle_percent, Median(key_times), *std::max_element(key_times.begin(), key_times.end()),
              Median(home_end_times));
  std::fflush(stdout);
  const bool intact = Form1->Edit1->text().size() == characters + 1;
  delete Form1;
  Form1 = nullptr;
  return intact ? 0 : 1;
}
