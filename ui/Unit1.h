// The main window: a heading, three rows of coefficient fields laid out as
// the equations read, the answer label and the button that solves.
#pragma once

#include <QPointer>
#include <QWidget>

#include <array>

#include "solver/regional_settings.h"
#include "solver/solve_system.h"
#include "ui/controls.h"

class QApplication;
class QIcon;
class QImage;
class QEvent;

namespace ui {

class DesktopRegionalSettings;

// The application-wide settings of the window: the title (as application
// name and display name; it names the program in the task list and is the
// caption of the window and of the data-error message box) and the
// application icon; and Qt's own texts in Russian. Runs once, right after
// the application object exists, before any widget.
void SetUpApplication(QApplication& application);

// The program's icon, 32 x 32 in 256 grey tones, for the window and the
// application alike.
QImage IconImage();
const QIcon& ProgramIcon();

}  // namespace ui

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // Builds the window from its description (form/form.h), hidden, with the
  // focus set on the first field.
  explicit TForm1(QWidget* parent = nullptr);

  // The controls in their declared order; the window owns them.
  ui::WrappingLabel* Label1;
  ui::WrappingLabel* Label2;
  ui::CoefficientField* Edit1;
  ui::CoefficientField* Edit2;
  ui::CoefficientField* Edit3;
  ui::CoefficientField* Edit4;
  ui::WrappingLabel* Label3;
  ui::CoefficientField* Edit5;
  ui::CoefficientField* Edit6;
  ui::CoefficientField* Edit7;
  ui::CoefficientField* Edit8;
  ui::WrappingLabel* Label4;
  ui::CoefficientField* Edit9;
  ui::CoefficientField* Edit10;
  ui::CoefficientField* Edit11;
  ui::CoefficientField* Edit12;
  ui::WrappingLabel* Label5;
  ui::SolveButton* Button1;

  // Edit1 ... Edit12: a1, b1, c1, d1, a2, b2, c2, d2, a3, b3, c3, d3.
  std::array<ui::CoefficientField*, solver::kCoefficientCount> Fields{};

 public slots:
  // Solves the system in the fields: the answer goes into Label5, a data
  // error opens the data-error message box and leaves Label5 as it was.
  // Nothing escapes it.
  void Button1Click();

 public:
  // The settings the button reads and writes numbers with. The window reads
  // them when it is built (from the environment), on the toolkit's
  // settings-change notice, and, once it follows a desktop, from that
  // desktop's setting at once and on each of its change notices: the next
  // press uses the new separator, what the window shows stays. The desktop
  // object may go before the window does.
  const solver::RegionalNumberSettings& NumberSettings() const { return number_settings_; }
  void FollowDesktopSettings(ui::DesktopRegionalSettings* desktop);
  // Out of memory on the way, the settings stay as they were.
  void ReloadNumberSettings() noexcept;

 protected:
  bool event(QEvent* event) override;

 private:
  void ShowDataError();

  solver::RegionalNumberSettings number_settings_;
  QPointer<ui::DesktopRegionalSettings> desktop_;
};

// The main window, from its creation in main() to the end of the program.
extern TForm1* Form1;
