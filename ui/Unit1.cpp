#include "ui/Unit1.h"

#include <QApplication>
#include <QByteArray>
#include <QColor>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPixmap>
#include <QPoint>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QShowEvent>
#include <QSize>
#include <QString>
#include <QTranslator>

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "form/click.h"
#include "form/form.h"
#include "ui/desktop_settings.h"
#include "ui/icon_pixels.h"

TForm1* Form1 = nullptr;

namespace {

QColor ColourOf(form::Rgb rgb) { return QColor(rgb.red, rgb.green, rgb.blue); }

QFont QtFont(form::FontRole role) {
  const form::Font& font = form::FontOf(role);
  return ui::LayoutFont(font.character_height, font.bold, font.italic);
}

QString Utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The data-error message box: modal, captioned with the application title,
// no icon beside the message or in the title bar, a single "OK" button that
// has the focus and answers Enter and Escape alike, a dialog frame without
// minimise and maximise boxes, centred on the screen that shows the window
// it belongs to. QMessageBox centres itself on its parent; this one moves
// once it has its size.
class DataErrorBox : public QMessageBox {
 public:
  explicit DataErrorBox(QWidget* owner)
      : QMessageBox(QMessageBox::NoIcon, Utf8(form::kDataErrorBox.caption), Utf8(form::kDataErrorBox.text),
                    QMessageBox::Ok, owner,
                    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
        owner_(owner) {
    setObjectName(QStringLiteral("DataErrorBox"));
    setTextFormat(Qt::PlainText);
    setDefaultButton(QMessageBox::Ok);
    setEscapeButton(QMessageBox::Ok);
    button(QMessageBox::Ok)->setText(Utf8(form::kDataErrorBox.button));
    // Just the caption, centred under the message (some desktop styles give
    // dialog buttons icons and put them at the right).
    button(QMessageBox::Ok)->setIcon(QIcon());
    if (auto* buttons = findChild<QDialogButtonBox*>()) buttons->setCenterButtons(true);
    // A window without an icon of its own shows the application's; a blank
    // one shows none. One for all boxes: the X11 platform keeps data for
    // every icon it is given, so a new one per box would grow memory.
    static const QIcon blank_icon = [] {
      QPixmap blank(16, 16);
      blank.fill(Qt::transparent);
      return QIcon(blank);
    }();
    setWindowIcon(blank_icon);
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);  // gives the box its final size
    const QScreen* screen = owner_->screen();
    if (screen == nullptr) return;
    // The frame counts where the platform already knows it; a window
    // manager adds it only when it maps the box.
    const QRect area = screen->geometry();
    const QSize outer = frameGeometry().size();
    move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
  }

 private:
  QWidget* owner_;
};

}  // namespace

namespace ui {

QImage IconImage() {
  // The pixels live in the program; QImage only wraps them, and the copy
  // makes the image own its data.
  return QImage(kIconGreyLevels, kIconSize, kIconSize, kIconSize, QImage::Format_Grayscale8).copy();
}

const QIcon& ProgramIcon() {
  static const QIcon icon(QPixmap::fromImage(IconImage()));
  return icon;
}

void SetUpApplication(QApplication& application) {
  // Qt's own texts (the fields' and the answer's context menus) in Russian,
  // whatever the user's locale: the program speaks Russian only. Where the
  // translations are not installed those menus stay in English.
  auto* qt_texts = new QTranslator(&application);
  if (qt_texts->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(qt_texts);
  } else {
    delete qt_texts;
  }
  const QString title = Utf8(form::kWindow.title);
  application.setApplicationName(title);
  application.setApplicationDisplayName(title);
  application.setWindowIcon(ProgramIcon());
}

}  // namespace ui

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  setObjectName(Utf8(form::kWindow.name));
  setWindowTitle(Utf8(form::kWindow.title));
  setWindowIcon(ui::ProgramIcon());
  QPalette colours = palette();
  colours.setColor(QPalette::Window, ColourOf(form::kWindow.background));
  setPalette(colours);
  setAutoFillBackground(true);
  setFont(QtFont(form::FontRole::kWindow));  // the controls inherit it

  // A field's height follows from its font, as measured here.
  const int field_height = ui::MeasureCell(font()).height() + form::kFieldHeightOverCell;
  auto make_label = [this](const form::Control& control) {
    auto* label = new ui::WrappingLabel(this);
    label->move(control.rect.left, control.rect.top);
    if (control.sizing == form::Sizing::kHeightOnly) {
      label->SetSizing(ui::WrappingLabel::Sizing::kHeightOnly);
      label->resize(control.rect.width, label->height());
    }
    if (control.word_wrap) label->SetWordWrap(true);
    if (control.selectable) label->SetSelectable(true);
    return label;
  };
  auto make_field = [this, field_height](const form::Control& control) {
    auto* field = new ui::CoefficientField(this);
    field->setGeometry(control.rect.left, control.rect.top, control.rect.width, field_height);
    return field;
  };
  auto make_button = [this](const form::Control& control) {
    auto* button = new ui::SolveButton(Utf8(control.text), this);
    button->setGeometry(control.rect.left, control.rect.top, control.rect.width, control.rect.height);
    return button;
  };

  // Created in their declared order.
  std::array<QWidget*, form::kControlCount> controls{};
  for (std::size_t i = 0; i < form::kControlCount; ++i) {
    const form::Control& control = form::kControls[i];
    QWidget* widget = nullptr;
    switch (control.kind) {
      case form::Kind::kLabel:
        widget = make_label(control);
        break;
      case form::Kind::kField:
        widget = make_field(control);
        break;
      case form::Kind::kButton:
        widget = make_button(control);
        break;
    }
    widget->setObjectName(Utf8(control.name));
    if (control.font != form::FontRole::kWindow) widget->setFont(QtFont(control.font));
    if (control.text_colour || control.background) {
      QPalette own = widget->palette();
      if (control.text_colour) own.setColor(QPalette::WindowText, ColourOf(*control.text_colour));
      if (control.background) own.setColor(QPalette::Window, ColourOf(*control.background));
      widget->setPalette(own);
      widget->setAutoFillBackground(control.background.has_value());
    }
    if (!control.accessible_name.empty()) widget->setAccessibleName(Utf8(control.accessible_name));
    if (!control.accessible_description.empty()) widget->setAccessibleDescription(Utf8(control.accessible_description));
    // After the font and the width, so that the text is measured once as shown.
    if (auto* label = qobject_cast<ui::WrappingLabel*>(widget); label != nullptr && !control.text.empty()) {
      label->SetCaption(Utf8(control.text));
    }
    controls[i] = widget;
  }
  auto label = [&controls](std::size_t i) { return static_cast<ui::WrappingLabel*>(controls[i]); };
  auto field = [&controls](std::size_t i) { return static_cast<ui::CoefficientField*>(controls[i]); };
  for (std::size_t i = 0; i < Fields.size(); ++i) Fields[i] = field(form::kFieldIndices[i]);
  Label1 = label(form::kHeadingIndex);
  Label2 = label(form::kOperatorIndices[0]);
  Label3 = label(form::kOperatorIndices[1]);
  Label4 = label(form::kOperatorIndices[2]);
  Label5 = label(form::kAnswerIndex);
  Edit1 = Fields[0];
  Edit2 = Fields[1];
  Edit3 = Fields[2];
  Edit4 = Fields[3];
  Edit5 = Fields[4];
  Edit6 = Fields[5];
  Edit7 = Fields[6];
  Edit8 = Fields[7];
  Edit9 = Fields[8];
  Edit10 = Fields[9];
  Edit11 = Fields[10];
  Edit12 = Fields[11];
  Button1 = static_cast<ui::SolveButton*>(controls[form::kButtonIndex]);
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);

  // Where a field and an operator label overlap, the field hides the label.
  for (std::size_t i = 0; i < form::kControlCount; ++i) {
    if (form::kControls[i].kind == form::Kind::kLabel) controls[i]->lower();
  }

  for (std::size_t i = 0; i + 1 < form::kTabOrder.size(); ++i) {
    setTabOrder(controls[form::kTabOrder[i]], controls[form::kTabOrder[i + 1]]);
  }

  // Scaling: Qt 6 lays a window out in device-independent pixels and
  // multiplies every coordinate by the screen's device pixel ratio, which is
  // the screen's pixels per inch over 96. That is the scaling this layout
  // asks for on a dense screen -- every edge, the client area and every font
  // grow by the same ratio, and at 96 pixels per inch nothing changes -- so
  // the layout is given as it is, in 96-dpi pixels. The one exception is the
  // window's position, which is meant in the screen's own pixels and must
  // not scale; Qt would multiply it too, so it is divided back here. Where
  // the ratio does not divide it evenly, the window lands within one device
  // pixel of the designed place.
  const qreal ratio = screen() != nullptr ? screen()->devicePixelRatio() : 1.0;
  resize(form::kWindow.client_size.width, form::kWindow.client_size.height);
  move(qRound(form::kWindow.designed_position.x / ratio), qRound(form::kWindow.designed_position.y / ratio));

  QWidget* first = controls[form::kTabOrder.front()];
  first->setFocus();
  if (auto* field = qobject_cast<QLineEdit*>(first)) field->selectAll();
  ReloadNumberSettings();
}

void TForm1::FollowDesktopSettings(ui::DesktopRegionalSettings* desktop) {
  if (desktop_ != nullptr) disconnect(desktop_, nullptr, this, nullptr);
  desktop_ = desktop;
  if (desktop != nullptr) connect(desktop, &ui::DesktopRegionalSettings::Changed, this, &TForm1::ReloadNumberSettings);
  ReloadNumberSettings();
}

void TForm1::ReloadNumberSettings() noexcept {
  if (const auto settings = ui::ReadNumberSettings(desktop_.data())) number_settings_ = *settings;
}

bool TForm1::event(QEvent* event) {
  if (event->type() == QEvent::LocaleChange) {
    // The application hands its settings-change notice to each of its
    // windows once; the controls' own copies do not come through here.
    ReloadNumberSettings();
  }
  return QWidget::event(event);
}

void TForm1::Button1Click() {
  bool solved = false;
  try {
    std::array<QByteArray, solver::kCoefficientCount> utf8;
    solver::CoefficientTexts texts;
    for (std::size_t i = 0; i < Fields.size(); ++i) {
      utf8[i] = Fields[i]->text().toUtf8();
      texts[i] = std::string_view(utf8[i].constData(), static_cast<std::size_t>(utf8[i].size()));
    }
    const form::ClickOutcome outcome = form::Click(texts, number_settings_);
    if (const auto* answer = std::get_if<form::ShowAnswer>(&outcome)) {
      Label5->SetCaption(Utf8(answer->text));
      solved = true;
    }
  } catch (...) {
    // Memory running out on the way to or from the solver: a data error
    // like any other.
  }
  if (!solved) ShowDataError();
}

void TForm1::ShowDataError() {
  try {
    DataErrorBox box(this);
    box.exec();
    // Back to the window, whose focus is still on the control that had it
    // (the button). Without a window manager, or with one that activates no
    // window by itself, nothing else would do it.
    activateWindow();
  } catch (...) {
    // Not even the box could be built; the window goes on as before.
  }
}
