// The yardstick for the window's start-up time and memory: a bare Qt 6
// Widgets window with the same 18 controls at the same places (from the
// window's description), and nothing more -- no solver, no icon, no fonts
// beyond Qt's defaults, no subclasses of the controls. Whatever the real
// program costs above this is its own.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "form/form.h"

namespace {
QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);

  QWidget window;
  window.setWindowTitle(Utf8(form::kWindow.title));

  for (const form::Control& control : form::kControls) {
    QWidget* widget = nullptr;
    switch (control.kind) {
      case form::Kind::kLabel: {
        auto* label = new QLabel(Utf8(control.text), &window);
        label->setWordWrap(control.word_wrap);
        widget = label;
        break;
      }
      case form::Kind::kField:
        widget = new QLineEdit(&window);
        break;
      case form::Kind::kButton:
        widget = new QPushButton(Utf8(control.text), &window);
        break;
    }
    widget->setGeometry(control.rect.left, control.rect.top, control.rect.width, control.rect.height);
  }

  window.resize(form::kWindow.client_size.width, form::kWindow.client_size.height);
  window.move(form::kWindow.designed_position.x, form::kWindow.designed_position.y);
  window.show();
  return application.exec();
}
