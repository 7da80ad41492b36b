// The yardstick for the window's start-up time and memory: a bare Qt 6
// Widgets window with the same 18 controls at the same places, and nothing
// more -- no solver, no icon, no fonts beyond Qt's defaults, no subclasses
// of the controls. Whatever the real program costs above this is its own.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication application(argc, argv);

  QWidget window;
  window.setWindowTitle(QString::fromUtf8("Система уравнений"));

  auto* heading = new QLabel(
      QString::fromUtf8("Программа позволяет решить систему 3-х уравнений с 3-мя неизвестными:"), &window);
  heading->setWordWrap(true);
  heading->setGeometry(8, 8, 251, 26);

  const QString operators = QString::fromUtf8("x+            y+            z=");
  constexpr int kRowTops[3] = {53, 101, 144};
  constexpr int kFieldLefts[4] = {40, 96, 144, 191};
  for (int top : kRowTops) {
    auto* label = new QLabel(operators, &window);
    label->setGeometry(72, top + 3, 113, 13);
    for (int left : kFieldLefts) {
      auto* field = new QLineEdit(&window);
      field->setGeometry(left, top, 26, 21);
    }
  }

  auto* answer = new QLabel(&window);
  answer->setGeometry(16, 184, 4, 16);

  auto* button = new QPushButton(QString::fromUtf8("Вычислить"), &window);
  button->setGeometry(40, 296, 177, 41);

  window.resize(270, 345);
  window.move(309, 260);
  window.show();
  return application.exec();
}
