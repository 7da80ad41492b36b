// Solving and reporting data errors many times in a row leave the resident
// memory flat: 10,000 clicks that solve, then 1,000 data-error message boxes,
// each after a warm-up that fills Qt's caches.

#include <QtTest>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

#include <array>
#include <fstream>

#include <unistd.h>

#include "modal_box.h"
#include "ui/Unit1.h"
#include "ui/controls.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UI_TEST_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define UI_TEST_UNDER_ASAN 1
#endif

namespace {

using Texts = std::array<const char*, solver::kCoefficientCount>;
constexpr Texts kIdentity = {"1", "0", "0", "1", "0", "1", "0", "2", "0", "0", "1", "3"};
constexpr Texts kOneThird = {"3", "0", "0", "1", "0", "1", "0", "1", "0", "0", "1", "1"};
constexpr Texts kAllZero = {"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"};

// What a run may add to the resident set after its warm-up: allocator
// slack, not growth per click (10,000 clicks leaking even 100 bytes each
// would be 1 MB).
constexpr long kToleranceKiB = 512;

// What a field may keep beyond its text after large edits: a bounded undo
// history and allocator slack.
constexpr long kPasteToleranceKiB = 8 * 1024;

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0;
  long resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void Fill(TForm1& form, const Texts& texts) {
  for (std::size_t i = 0; i < texts.size(); ++i) form.Fields[i]->setText(QString::fromUtf8(texts[i]));
}

}  // namespace

class WindowMemoryTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    ui::SetUpApplication(*qApp);
    uitest::SilenceOffscreenSizeHintWarnings();
  }

  // Every test here measures the resident set around a shown, active window.
  void init() {
#ifdef UI_TEST_UNDER_ASAN
    QSKIP("AddressSanitizer keeps freed memory in quarantine, so the resident set grows by design");
#endif
    form_ = std::make_unique<TForm1>();
    Form1 = form_.get();
    form_->show();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  }

  // Also after a failed check, so that no later test sees a dangling Form1.
  void cleanup() {
    Form1 = nullptr;
    form_.reset();
  }

  void manySolvesAndDataErrorsLeaveMemoryFlat() {
    TForm1& form = *form_;

    // Two answers of different widths, so the label resizes on every click.
    auto solve = [&form](int clicks) {
      for (int i = 0; i < clicks; ++i) {
        Fill(form, i % 2 == 0 ? kIdentity : kOneThird);
        form.Button1->click();
      }
    };
    auto report_data_errors = [&form](int boxes) {
      Fill(form, kAllZero);
      int seen = 0;
      for (int i = 0; i < boxes; ++i) {
        const uitest::BoxVisit visit = uitest::VisitModalBox(
            [&form] { form.Button1->click(); }, [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
        seen += visit.seen && visit.closed_by_action ? 1 : 0;
      }
      return seen;
    };

    solve(1000);
    QCOMPARE(report_data_errors(100), 100);
    const long start = ResidentKiB();
    solve(10000);
    const long after_solves = ResidentKiB();
    QCOMPARE(report_data_errors(1000), 1000);
    const long after_boxes = ResidentKiB();
    qInfo("resident: %ld KiB after warm-up, %ld KiB after 10,000 solves, %ld KiB after 1,000 boxes", start,
          after_solves, after_boxes);
    QVERIFY2(after_solves - start <= kToleranceKiB, "the solves made the resident set grow");
    QVERIFY2(after_boxes - after_solves <= kToleranceKiB, "the message boxes made the resident set grow");
  }

  // A field's memory follows its text, not its history: eight pastes of
  // five million characters over the whole text (Ctrl+A, Ctrl+V) cost what
  // one costs, and clearing the field gives it back. QLineEdit's undo
  // history kept one record per character inserted and removed, about
  // 155 MiB a paste, for good.
  void largePastesKeepMemoryBoundByTheText() {
    TForm1& form = *form_;
    ui::CoefficientField* field = form.Fields[3];
    field->setFocus();
    // 4,999,999 leading zeros and a 2: the solve below sees the whole text.
    QString text(5000000, u'0');
    text.back() = u'2';
    QGuiApplication::clipboard()->setText(text);
    text.clear();
    auto paste = [field] {
      QTest::keySequence(field, QKeySequence::SelectAll);
      QTest::keySequence(field, QKeySequence::Paste);
    };
    auto clear = [field] {
      QTest::keySequence(field, QKeySequence::SelectAll);
      QTest::keyClick(field, Qt::Key_Delete);
    };
    // The first large text leaves some megabytes of caches behind for good.
    paste();
    clear();
    const long start = ResidentKiB();
    paste();
    const long one = ResidentKiB();
    QString seen;
    for (int i = 1; i < 8; ++i) {
      paste();
      seen += QStringLiteral(" %1").arg(ResidentKiB() / 1024);
    }
    const long eight = ResidentKiB();
    QCOMPARE(field->text().size(), 5000000);
    clear();
    QVERIFY(field->text().isEmpty());
    const long cleared = ResidentKiB();

    qInfo("resident: %ld MiB before, %ld MiB after one paste, then%s MiB; %ld MiB cleared", start / 1024, one / 1024,
          qPrintable(seen), cleared / 1024);
    QVERIFY2(eight - one <= kPasteToleranceKiB, "more pastes of the same text made the resident set grow");
    QVERIFY2(cleared - start <= kPasteToleranceKiB, "the cleared field kept the memory of its pastes");
  }

 private:
  std::unique_ptr<TForm1> form_;
};

QTEST_MAIN(WindowMemoryTest)
#include "window_memory_test.moc"
