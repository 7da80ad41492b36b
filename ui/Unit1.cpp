#include "ui/Unit1.h"

#include <QApplication>
#include <QByteArray>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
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

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "ui/desktop_settings.h"
#include "ui/icon_pixels.h"

TForm1* Form1 = nullptr;

namespace {


// The layout, in pixels at 96 pixels per inch.
constexpr QPoint kDesignedPosition(309, 260);  // outer top-left corner, on the screen
constexpr QSize kClientSize(270, 345);
constexpr QRgb kSkyBlue = qRgb(0xA6, 0xCA, 0xF0);
constexpr QRgb kRed = qRgb(0xFF, 0x00, 0x00);

constexpr int kWindowFontHeight = 11;
constexpr int kAnswerFontHeight = 13;

constexpr char kHeading[] = "Программа позволяет решить систему 3-х уравнений с 3-мя неизвестными:";
constexpr QPoint kHeadingPosition(8, 8);
constexpr int kHeadingWidth = 251;

// "x+", twelve blanks, "y+", twelve blanks, "z=": the b- and c-fields cover
// the blanks, so each row reads as its equation.
constexpr char kOperators[] = "x+            y+            z=";
constexpr int kOperatorsLeft = 72;
constexpr int kOperatorsTops[3] = {56, 104, 147};

struct FieldPlace {
  int left;
  int top;
  const char* coefficient;
};
constexpr FieldPlace kFieldPlaces[solver::kCoefficientCount] = {
    {40, 53, "a1"},  {96, 53, "b1"},  {144, 53, "c1"},  {191, 53, "d1"},
    {40, 101, "a2"}, {96, 101, "b2"}, {144, 101, "c2"}, {191, 101, "d2"},
    {40, 144, "a3"}, {96, 144, "b3"}, {144, 144, "c3"}, {191, 144, "d3"},
};
constexpr int kFieldWidth = 26;
constexpr int kFieldHeightOverCell = 8;  // a field is its font's cell height plus 8

constexpr QPoint kAnswerPosition(16, 184);
constexpr QRect kButtonRect(40, 296, 177, 41);
constexpr char kButtonCaption[] = "Вычислить";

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
      : QMessageBox(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), Utf8(solver::kDataErrorText),
                    QMessageBox::Ok, owner,
                    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
        owner_(owner) {
    setObjectName(QStringLiteral("DataErrorBox"));
    setTextFormat(Qt::PlainText);
    setDefaultButton(QMessageBox::Ok);
    setEscapeButton(QMessageBox::Ok);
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
  const QString title = QString::fromUtf8(kApplicationTitle);
  application.setApplicationName(title);
  application.setApplicationDisplayName(title);
  application.setWindowIcon(ProgramIcon());
}

}  // namespace ui

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QString::fromUtf8(ui::kApplicationTitle));
  setWindowIcon(ui::ProgramIcon());
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QColor(kSkyBlue));
  setPalette(colours);
  setAutoFillBackground(true);
  setFont(ui::LayoutFont(kWindowFontHeight));  // the controls inherit it

  auto make_label = [this](const char* name, QPoint position) {
    auto* label = new ui::WrappingLabel(this);
    label->setObjectName(QLatin1String(name));
    label->move(position);
    return label;
  };
  std::size_t field_count = 0;
  const int field_height = ui::MeasureCell(font()).height() + kFieldHeightOverCell;
  auto make_field = [this, &field_count, field_height]() {
    const FieldPlace& place = kFieldPlaces[field_count];
    auto* field = new ui::CoefficientField(this);
    field->setObjectName(QStringLiteral("Edit%1").arg(field_count + 1));
    field->setAccessibleName(QLatin1String(place.coefficient));
    field->setGeometry(place.left, place.top, kFieldWidth, field_height);
    Fields[field_count++] = field;
    return field;
  };
  auto make_operators = [&make_label](const char* name, int row) {
    ui::WrappingLabel* label = make_label(name, QPoint(kOperatorsLeft, kOperatorsTops[row]));
    label->SetCaption(QString::fromUtf8(kOperators));
    return label;
  };

  // Created in their declared order.
  Label1 = make_label("Label1", kHeadingPosition);
  Label1->SetSizing(ui::WrappingLabel::Sizing::kHeightOnly);
  Label1->SetWordWrap(true);
  Label1->setFont(ui::LayoutFont(kWindowFontHeight, /*bold=*/true, /*italic=*/true));
  QPalette heading_colours = Label1->palette();
  heading_colours.setColor(QPalette::Window, QColor(kSkyBlue));  // its own, the same as the window's
  Label1->setPalette(heading_colours);
  Label1->setAutoFillBackground(true);
  Label1->resize(kHeadingWidth, Label1->height());
  Label1->SetCaption(QString::fromUtf8(kHeading));

  Label2 = make_operators("Label2", 0);
  Edit1 = make_field();
  Edit2 = make_field();
  Edit3 = make_field();
  Edit4 = make_field();
  Label3 = make_operators("Label3", 1);
  Edit5 = make_field();
  Edit6 = make_field();
  Edit7 = make_field();
  Edit8 = make_field();
  Label4 = make_operators("Label4", 2);
  Edit9 = make_field();
  Edit10 = make_field();
  Edit11 = make_field();
  Edit12 = make_field();

  Label5 = make_label("Label5", kAnswerPosition);
  Label5->SetWordWrap(true);
  Label5->SetSelectable(true);  // the answer can be copied; Tab still skips it
  QPalette answer_colours = Label5->palette();
  answer_colours.setColor(QPalette::WindowText, QColor(kRed));
  Label5->setPalette(answer_colours);
  Label5->setFont(ui::LayoutFont(kAnswerFontHeight, /*bold=*/true));
  Label5->setAccessibleDescription(QString::fromUtf8("Ответ: значения x, y и z, найденные по правилу Крамера"));

  Button1 = new ui::SolveButton(QString::fromUtf8(kButtonCaption), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(kButtonRect);
  Button1->setAccessibleDescription(QString::fromUtf8("Решает систему и показывает ответ"));
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);

  // Where a field and an operator label overlap, the field hides the label.
  for (ui::WrappingLabel* label : {Label1, Label2, Label3, Label4, Label5}) label->lower();

  for (std::size_t i = 0; i + 1 < Fields.size(); ++i) setTabOrder(Fields[i], Fields[i + 1]);
  setTabOrder(Edit12, Button1);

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
  resize(kClientSize);
  move(qRound(kDesignedPosition.x() / ratio), qRound(kDesignedPosition.y() / ratio));

  Edit1->setFocus();
  Edit1->selectAll();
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
    const solver::SolveOutcome outcome = solver::SolveSystem(texts, number_settings_);
    if (const auto* answer = std::get_if<std::string>(&outcome)) {
      Label5->SetCaption(Utf8(*answer));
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
