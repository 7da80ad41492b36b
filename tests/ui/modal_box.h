// Drives a modal message box from inside its own event loop: the action that
// opens the box returns only when the box has closed, so a timer watches for
// the box and hands it to the test's action.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace uitest {

// Qt's offscreen platform warns each time a fixed-size window such as a
// message box is shown; the warning says nothing about the program.
inline void SilenceOffscreenSizeHintWarnings() {
  static QtMessageHandler previous = nullptr;
  previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.startsWith(QLatin1String("This plugin does not support propagateSizeHints"))) return;
    if (previous != nullptr) previous(type, context, text);
  });
}

struct BoxVisit {
  bool seen = false;              // a message box opened
  bool closed_by_action = false;  // and the action closed it (the fallback did not have to)
};

// Runs `open`; when a message box becomes the active modal widget and its
// window is active, calls `act` with it. If the box is still open a second after `act`, it is closed
// so that the test cannot hang, and the visit says so.
inline BoxVisit VisitModalBox(const std::function<void()>& open, const std::function<void(QMessageBox*)>& act) {
  BoxVisit visit;
  QTimer watch;
  watch.setInterval(1);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    watch.stop();
    visit.seen = true;
    QPointer<QMessageBox> guard(box);
    // Keys go where the focus is, which the box has once it is the active
    // window. (QTest::qWaitForWindowActive would not wait: a window counts
    // as active while its transient parent is.)
    if (!QTest::qWaitFor([&guard] { return guard.isNull() || QApplication::activeWindow() == guard; })) {
      qWarning("the message box was never activated");
    }
    if (guard.isNull()) return;
    act(box);
    if (guard.isNull() || !guard->isVisible()) {
      visit.closed_by_action = true;
      return;
    }
    QTimer::singleShot(1000, box, [&visit, box] {
      if (!box->isVisible()) {
        visit.closed_by_action = true;
        return;
      }
      box->done(0);
    });
  });
  watch.start();
  open();
  watch.stop();
  return visit;
}

}  // namespace uitest
