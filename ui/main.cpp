// The program: starts the toolkit, loads the regional number settings,
// shows the main window and runs the event loop until the window is closed.
// It takes no arguments. Once it has a window it ends with status 0 when the
// window is closed; if the connection to the display is lost (the X server
// goes away), Qt ends it with status 1.

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QTimer>
#include <QtGlobal>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "ui/desktop_settings.h"
#include "platform/posix/standard_descriptors.h"
#include "ui/Unit1.h"

namespace {

constexpr char kProgram[] = "system-solver";

void SayNoDisplay(const std::string& why) {
  std::fprintf(stderr, "%s: no graphical display available (%s)\n", kProgram, why.c_str());
  std::fflush(stderr);
}

std::string WhyNoDisplay() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (!platform.isEmpty()) return "the platform \"" + platform.toStdString() + "\" could not be started";
  const QByteArray display = qgetenv("DISPLAY");
  if (!display.isEmpty()) return "cannot connect to the X display \"" + display.toStdString() + "\"";
  const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
  if (!wayland.isEmpty()) return "cannot connect to the Wayland display \"" + wayland.toStdString() + "\"";
  return "DISPLAY is not set";
}

// A Wayland client can neither place its window nor centre a message box on
// the screen, so where an X server is at hand (XWayland sets DISPLAY) the
// program asks for the X platform, and for Wayland only where no X server
// is; a platform the user names in QT_QPA_PLATFORM wins. Given to Qt as its
// -platform argument, so the environment stays the user's.
const char* ChosenPlatform() {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return nullptr;
  if (!qEnvironmentVariableIsEmpty("DISPLAY")) return "xcb";
  if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return "wayland";
  return nullptr;
}

// While the application object is being built, Qt ends a program whose
// platform plugin cannot start with qFatal, which aborts after a page of
// advice. Then this handler says so in one line and exits with status 1.
// Other messages of that time are held back and passed on to Qt's own
// handler once the start has succeeded.
struct HeldMessage {
  QtMsgType type;
  const char* file;
  int line;
  const char* function;
  const char* category;  // logging categories are static, so the pointers stay valid
  QString text;
};
std::vector<HeldMessage> held_messages;
QtMessageHandler qt_handler = nullptr;

void StartUpMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    if (text.contains(QLatin1String("platform plugin"))) {
      SayNoDisplay(WhyNoDisplay());
    } else {
      std::fprintf(stderr, "%s: %s\n", kProgram, qPrintable(text.section(QLatin1Char('\n'), 0, 0)));
    }
    std::fflush(stderr);
    _exit(1);
  }
  held_messages.push_back({type, context.file, context.line, context.function, context.category, text});
}

void PassOnHeldMessages() {
  for (const HeldMessage& message : held_messages) {
    const QMessageLogContext context(message.file, message.line, message.function, message.category);
    if (qt_handler != nullptr) qt_handler(message.type, context, message.text);
  }
  held_messages.clear();
}

}  // namespace

int main(int, char**) {
  // First of all: with descriptor 2 closed, the X connection would take it
  // and Qt's first warning would go into the X socket.
  (void)platform::OpenStandardDescriptors();

  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    SayNoDisplay(WhyNoDisplay());
    return 1;
  }

  // The program reads no command line, so Qt is not shown it either, only
  // the platform chosen here.
  static char program_name[] = "system-solver";
  static char platform_option[] = "-platform";
  static char platform_name[16] = {};
  int qt_argc = 1;
  char* qt_argv[] = {program_name, nullptr, nullptr, nullptr};
  if (const char* platform = ChosenPlatform()) {
    std::snprintf(platform_name, sizeof platform_name, "%s", platform);
    qt_argv[qt_argc++] = platform_option;
    qt_argv[qt_argc++] = platform_name;
  }

  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.systemsolver.SystemSolver"));  // docks match the window to its menu entry
  qt_handler = qInstallMessageHandler(StartUpMessageHandler);
  QApplication application(qt_argc, qt_argv);
  qInstallMessageHandler(qt_handler);
  PassOnHeldMessages();

  // The window reads the decimal separator from the environment when it is
  // built; the desktop's format setting (which needs GIO on GNOME) is
  // connected as soon as the window is up, long before a hand can reach the
  // button, and followed whenever it changes while the window runs.
  std::optional<ui::DesktopRegionalSettings> desktop_settings;

  ui::SetUpApplication(application);
  Form1 = new TForm1;
  Form1->show();
  QTimer::singleShot(0, &application, [&desktop_settings] {
    desktop_settings.emplace();
    Form1->FollowDesktopSettings(&*desktop_settings);
  });
  application.exec();
  delete Form1;
  Form1 = nullptr;
  return 0;
}
