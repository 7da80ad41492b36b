// The desktop's format setting as the window's source of the decimal
// separator, with a private settings store: GSettings on its keyfile
// backend in a temporary XDG_CONFIG_HOME, written by the gsettings tool
// under the same environment as a desktop's settings panel would, and a
// Plasma formats file in the same folder, replaced as the desktop replaces
// it. The window runs while the setting changes; the next press of the
// button shows the new separator in the answer.

#include <QtTest>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "modal_box.h"
#include "platform/posix/locale_settings.h"
#include "solver/regional_settings.h"
#include "support/locales.h"
#include "ui/Unit1.h"
#include "ui/desktop_settings.h"

namespace {

// 3x = 1: the answer shows the separator whatever the fields hold.
constexpr std::array<const char*, solver::kCoefficientCount> kOneThird = {"3", "0", "0", "1", "0", "1",
                                                                           "0", "1", "0", "0", "1", "1"};
const QString kPointAnswer = QString::fromUtf8("Ответ:\rx=0.333333333333333\ry=1\rz=1");
const QString kCommaAnswer = QString::fromUtf8("Ответ:\rx=0,333333333333333\ry=1\rz=1");

constexpr char kRussian[] = "ru_RU.UTF-8";
constexpr char kGerman[] = "de_DE.UTF-8";

// nullptr unsets the variable.
void SetVariable(const char* name, const char* value) {
  if (value == nullptr) {
    qunsetenv(name);
  } else {
    qputenv(name, value);
  }
}

// The separator read with the desktop's setting; '?' when none could be.
unsigned SeparatorWith(const ui::DesktopRegionalSettings& desktop) {
  return static_cast<unsigned>(ui::ReadNumberSettings(&desktop).value_or(solver::RegionalNumberSettings{U'?'})
                                   .decimal_separator);
}

// The child run of this program for the missing-schema case: prints the
// locale names the desktop's settings give and the separator read.
int WithoutSchemaChild() {
  int argc = 1;
  char name[] = "desktop_settings_test";
  char* argv[] = {name, nullptr};
  QCoreApplication application(argc, argv);
  ui::DesktopRegionalSettings desktop;
  std::string names;
  for (const std::string& locale : desktop.LocaleNames()) names += locale + ";";
  std::printf("%s %u\n", names.c_str(), SeparatorWith(desktop));
  return 0;
}

}  // namespace

class DesktopSettingsTest : public QObject {
  Q_OBJECT

 public:
  explicit DesktopSettingsTest(QString config) : config_(std::move(config)) {}

 private:
  QString config_;
  QString region_;  // the value last written to the store
  // Sees the store's notices for the whole run, so that a value written is
  // known to have reached this process before a test reads it.
  std::unique_ptr<ui::DesktopRegionalSettings> store_watch_;

  QString PlasmaFile() const { return config_ + QStringLiteral("/plasma-localerc"); }

  // Writes the GNOME region with the gsettings tool and, when the value
  // changes, waits until its notice arrived (at the window's desktop too,
  // when one is given).
  void SetRegion(const QString& value, ui::DesktopRegionalSettings* followed = nullptr) {
    QSignalSpy spy(store_watch_.get(), &ui::DesktopRegionalSettings::Changed);
    std::optional<QSignalSpy> followed_spy;
    if (followed != nullptr) followed_spy.emplace(followed, &ui::DesktopRegionalSettings::Changed);
    QProcess gsettings;
    gsettings.start(QStringLiteral("gsettings"),
                    {QStringLiteral("set"), QStringLiteral("org.gnome.system.locale"), QStringLiteral("region"), value});
    QVERIFY2(gsettings.waitForFinished(10000), "gsettings did not run (install libglib2.0-bin)");
    QVERIFY2(gsettings.exitCode() == 0, gsettings.readAllStandardError().constData());
    if (value != region_) {
      QTRY_VERIFY2(spy.count() > 0, "the store's change notice did not arrive");
      if (followed_spy) QTRY_VERIFY2(followed_spy->count() > 0, "the window's desktop saw no change notice");
    }
    region_ = value;
  }

  // Replaces the formats file the way editors and the desktop do: a new
  // file renamed over the old one. nullopt removes it.
  void ReplacePlasmaFile(const std::optional<QByteArray>& contents) {
    const QString path = PlasmaFile();
    if (!contents) {
      QFile::remove(path);
      QDir().rmdir(path);
      return;
    }
    QFile file(path + QStringLiteral(".new"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(*contents), contents->size());
    file.close();
    QCOMPARE(std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()), 0);
  }

  static void SetEnvironment(const char* lc_all, const char* lc_numeric, const char* lang, const char* desktop) {
    SetVariable("LC_ALL", lc_all);
    SetVariable("LC_NUMERIC", lc_numeric);
    SetVariable("LANG", lang);
    SetVariable("XDG_CURRENT_DESKTOP", desktop);
  }

  // A Plasma session whose formats file holds `contents`, with no GNOME
  // region left over from another test.
  void StartPlasmaSession(const QByteArray& contents) {
    SetEnvironment(nullptr, nullptr, "C.UTF-8", "KDE");
    SetRegion(QString());
    ReplacePlasmaFile(contents);
  }

  // Presses the button and returns the answer; a data error fails.
  static QString Press(TForm1& form) {
    const uitest::BoxVisit visit = uitest::VisitModalBox(
        [&form] { form.Button1->click(); }, [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
    return visit.seen ? QStringLiteral("data error") : form.Label5->text();
  }

  // A running window with kOneThird in its fields, following the desktop.
  static std::unique_ptr<TForm1> ShowWindow(ui::DesktopRegionalSettings& desktop) {
    auto form = std::make_unique<TForm1>();
    Form1 = form.get();
    form->FollowDesktopSettings(&desktop);
    for (std::size_t i = 0; i < kOneThird.size(); ++i) form->Fields[i]->setText(QString::fromUtf8(kOneThird[i]));
    form->show();
    return form;
  }

  // Waits for one change notice after `change` ran.
  static void AwaitNotice(ui::DesktopRegionalSettings& desktop, const std::function<void()>& change) {
    QSignalSpy spy(&desktop, &ui::DesktopRegionalSettings::Changed);
    change();
    QTRY_VERIFY2(spy.count() > 0, "the change notice did not arrive");
  }

 private slots:
  void initTestCase() {
    uitest::SilenceOffscreenSizeHintWarnings();
    QSKIP_OR_FAIL_WITHOUT_LOCALES(test_support::MissingLocales({kRussian, kGerman}));
    QProcess probe;
    probe.start(QStringLiteral("gsettings"), {QStringLiteral("list-keys"), QStringLiteral("org.gnome.system.locale")});
    QVERIFY2(probe.waitForFinished(10000) && probe.exitCode() == 0,
             "the schema org.gnome.system.locale is not installed (gsettings-desktop-schemas)");
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    store_watch_ = std::make_unique<ui::DesktopRegionalSettings>();
  }

  void cleanup() {
    Form1 = nullptr;
    ReplacePlasmaFile(std::nullopt);
  }

  // GNOME: the region changes while the window runs.
  void gnomeRegionChangeReachesTheNextPress() {
    SetEnvironment(nullptr, nullptr, "C.UTF-8", "GNOME");
    SetRegion(QStringLiteral("C.UTF-8"));
    ui::DesktopRegionalSettings desktop;
    const auto form = ShowWindow(desktop);
    QCOMPARE(Press(*form), kPointAnswer);

    SetRegion(QString::fromLatin1(kRussian), &desktop);
    QCOMPARE(form->Label5->text(), kPointAnswer);  // the answer shown stays as it was
    QCOMPARE(Press(*form), kCommaAnswer);

    // Back to the session's own: LANG.
    SetRegion(QString(), &desktop);
    QCOMPARE(Press(*form), kPointAnswer);
  }

  // Plasma: the formats file is replaced, replaced again, removed and made
  // anew while the window runs.
  void plasmaFileChangeReachesTheNextPress() {
    StartPlasmaSession("[Formats]\nLANG=C.UTF-8\n");
    ui::DesktopRegionalSettings desktop;
    const auto form = ShowWindow(desktop);
    QCOMPARE(Press(*form), kPointAnswer);

    AwaitNotice(desktop, [&] { ReplacePlasmaFile("[Formats]\nLANG=C.UTF-8\nLC_NUMERIC=ru_RU.UTF-8\n"); });
    QCOMPARE(form->Label5->text(), kPointAnswer);
    QCOMPARE(Press(*form), kCommaAnswer);

    // The watch holds after a replacement.
    AwaitNotice(desktop, [&] { ReplacePlasmaFile("[Formats]\nLANG=C.UTF-8\n"); });
    QCOMPARE(Press(*form), kPointAnswer);

    // And after the file was gone for a while.
    AwaitNotice(desktop, [&] { ReplacePlasmaFile(std::nullopt); });
    AwaitNotice(desktop, [&] { ReplacePlasmaFile("[Formats]\nLANG=de_DE.UTF-8\n"); });
    QCOMPARE(Press(*form), kCommaAnswer);

    // Written in place.
    AwaitNotice(desktop, [&] {
      QFile file(PlasmaFile());
      QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write("[Formats]\nLANG=C\n");
    });
    QCOMPARE(Press(*form), kPointAnswer);
  }

  // What a hostile or broken setup puts in the file's place while the window
  // runs is passed over like a missing file, and the watch goes on.
  void plasmaFileReplacedByNoFile() {
    StartPlasmaSession("[Formats]\nLANG=ru_RU.UTF-8\n");
    ui::DesktopRegionalSettings desktop;
    const auto form = ShowWindow(desktop);
    QCOMPARE(Press(*form), kCommaAnswer);

    const QByteArray path = QFile::encodeName(PlasmaFile());
    const QByteArray spare = path + ".new";
    // A FIFO renamed over the file: reading it would wait for a writer.
    AwaitNotice(desktop, [&] {
      QCOMPARE(mkfifo(spare.constData(), 0600), 0);
      QCOMPARE(std::rename(spare.constData(), path.constData()), 0);
    });
    QCOMPARE(Press(*form), kPointAnswer);
    // A link to a device, then a regular file again.
    AwaitNotice(desktop, [&] {
      QCOMPARE(symlink("/dev/zero", spare.constData()), 0);
      QCOMPARE(std::rename(spare.constData(), path.constData()), 0);
    });
    QCOMPARE(Press(*form), kPointAnswer);
    AwaitNotice(desktop, [&] { ReplacePlasmaFile("[Formats]\nLANG=de_DE.UTF-8\n"); });
    QCOMPARE(Press(*form), kCommaAnswer);
  }

  // A configuration folder that does not exist at start, two levels deep:
  // its formats file is followed once it is made.
  void plasmaFolderMadeAfterStart() {
    const QString late = config_ + QStringLiteral("/late");
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(late + QStringLiteral("/config")));
    SetEnvironment(nullptr, nullptr, "C.UTF-8", "KDE");
    ui::DesktopRegionalSettings desktop;
    qputenv("XDG_CONFIG_HOME", saved);
    const auto form = ShowWindow(desktop);
    QCOMPARE(Press(*form), kPointAnswer);

    AwaitNotice(desktop, [&] { QVERIFY(QDir().mkdir(late)); });
    AwaitNotice(desktop, [&] {
      QVERIFY(QDir().mkdir(late + QStringLiteral("/config")));
      QFile file(late + QStringLiteral("/config/plasma-localerc"));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("[Formats]\nLC_NUMERIC=ru_RU.UTF-8\n");
    });
    // The file may have been seen while it was still empty; its own watch
    // then brings the write.
    QTRY_COMPARE(Press(*form), kCommaAnswer);
    QVERIFY(QDir(late).removeRecursively());
  }

  // The order of the sources, and unusable settings falling through.
  void sourcesInOrder_data() {
    QTest::addColumn<QByteArray>("session");  // XDG_CURRENT_DESKTOP
    QTest::addColumn<QString>("region");      // GNOME's, "" for none
    QTest::addColumn<QByteArray>("plasma");   // the formats file, "-" for none, "/" for a folder, "|" for a FIFO in its place
    QTest::addColumn<QByteArray>("lcAll");    // "-" unset
    QTest::addColumn<QByteArray>("lcNumeric");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<QString>("separator");

    const QString ru = QString::fromLatin1(kRussian);
    const QByteArray plasmaRussian = "[Formats]\nLANG=ru_RU.UTF-8\n";
    // clang-format off
    QTest::newRow("GNOME region over LC_NUMERIC and LANG") << QByteArray("GNOME") << ru << QByteArray("-") << QByteArray("-") << QByteArray("C") << QByteArray("C") << ",";
    QTest::newRow("GNOME region towards a point")          << QByteArray("GNOME") << "C.UTF-8" << QByteArray("-") << QByteArray("-") << QByteArray(kGerman) << QByteArray(kGerman) << ".";
    QTest::newRow("LC_ALL over the GNOME region")          << QByteArray("GNOME") << ru << QByteArray("-") << QByteArray("C.UTF-8") << QByteArray("-") << QByteArray("-") << ".";
    QTest::newRow("an empty LC_ALL is no override")        << QByteArray("GNOME") << ru << QByteArray("-") << QByteArray("") << QByteArray("C") << QByteArray("C") << ",";
    QTest::newRow("no region: LC_NUMERIC")                 << QByteArray("GNOME") << "" << QByteArray("-") << QByteArray("-") << QByteArray(kRussian) << QByteArray("C") << ",";
    QTest::newRow("no region: LANG")                       << QByteArray("GNOME") << "" << QByteArray("-") << QByteArray("-") << QByteArray("-") << QByteArray(kRussian) << ",";
    QTest::newRow("nothing at all: a point")               << QByteArray("GNOME") << "" << QByteArray("-") << QByteArray("-") << QByteArray("-") << QByteArray("-") << ".";
    QTest::newRow("a region not installed falls through")  << QByteArray("GNOME") << "xx_XX.UTF-8" << QByteArray("-") << QByteArray("-") << QByteArray(kRussian) << QByteArray("C") << ",";
    QTest::newRow("a region that is a path falls through") << QByteArray("GNOME") << "/usr/lib/locale/C.utf8" << QByteArray("-") << QByteArray("-") << QByteArray(kRussian) << QByteArray("C") << ",";
    QTest::newRow("a GNOME session in a longer list")      << QByteArray("ubuntu:GNOME") << ru << QByteArray("-") << QByteArray("-") << QByteArray("C") << QByteArray("C") << ",";
    QTest::newRow("GNOME session: Plasma's file no matter") << QByteArray("GNOME") << "" << plasmaRussian << QByteArray("-") << QByteArray("C") << QByteArray("C") << ".";
    QTest::newRow("Plasma session: the file")              << QByteArray("KDE") << "" << plasmaRussian << QByteArray("-") << QByteArray("C") << QByteArray("C") << ",";
    QTest::newRow("Plasma session: GNOME's region no matter") << QByteArray("KDE") << ru << QByteArray("-") << QByteArray("-") << QByteArray("C") << QByteArray("C") << ".";
    QTest::newRow("another desktop: neither counts")       << QByteArray("XFCE") << ru << plasmaRussian << QByteArray("-") << QByteArray("C") << QByteArray("C") << ".";
    QTest::newRow("no desktop named: neither counts")      << QByteArray("-") << ru << plasmaRussian << QByteArray("-") << QByteArray("-") << QByteArray("C") << ".";
    QTest::newRow("LC_ALL over Plasma")                    << QByteArray("KDE") << "" << plasmaRussian << QByteArray("C") << QByteArray("-") << QByteArray("-") << ".";
    QTest::newRow("Plasma LC_NUMERIC before its LANG")     << QByteArray("KDE") << "" << QByteArray("[Formats]\nLANG=ru_RU.UTF-8\nLC_NUMERIC=C.UTF-8\n") << QByteArray("-") << QByteArray("-") << QByteArray("-") << ".";
    QTest::newRow("Plasma LC_NUMERIC not installed: LANG") << QByteArray("KDE") << "" << QByteArray("[Formats]\nLC_NUMERIC=xx_XX.UTF-8\nLANG=ru_RU.UTF-8\n") << QByteArray("-") << QByteArray("-") << QByteArray("C") << ",";
    QTest::newRow("Plasma flags keep the key")             << QByteArray("KDE") << "" << QByteArray("[Formats]\nLANG[$i]=ru_RU.UTF-8\n") << QByteArray("-") << QByteArray("-") << QByteArray("C") << ",";
    QTest::newRow("Plasma: another group does not count")  << QByteArray("KDE") << "" << QByteArray("[Translations]\nLANG=ru_RU.UTF-8\n[Formats]\n") << QByteArray("-") << QByteArray("-") << QByteArray("C") << ".";
    QTest::newRow("Plasma: a localised key is another")    << QByteArray("KDE") << "" << QByteArray("[Formats]\nLANG[de]=ru_RU.UTF-8\n") << QByteArray("-") << QByteArray("-") << QByteArray("C") << ".";
    QTest::newRow("Plasma: a comment is not a key")        << QByteArray("KDE") << "" << QByteArray("[Formats]\n#LANG=ru_RU.UTF-8\n") << QByteArray("-") << QByteArray("-") << QByteArray("C") << ".";
    QTest::newRow("Plasma: junk falls through")            << QByteArray("KDE") << "" << QByteArray("\x01\xff[Formats\nLANG\n=\n\0LANG=ru", 22) << QByteArray("-") << QByteArray(kGerman) << QByteArray("C") << ",";
    QTest::newRow("Plasma: a value with a path")           << QByteArray("KDE") << "" << QByteArray("[Formats]\nLANG=/usr/lib/locale/C.utf8\n") << QByteArray("-") << QByteArray(kRussian) << QByteArray("C") << ",";
    QTest::newRow("Plasma: an oversized file is ignored")  << QByteArray("KDE") << "" << QByteArray("[Formats]\nLANG=ru_RU.UTF-8\n") + QByteArray(70000, '#') << QByteArray("-") << QByteArray("-") << QByteArray("C") << ".";
    QTest::newRow("Plasma: a folder in the file's place")  << QByteArray("KDE") << "" << QByteArray("/") << QByteArray("-") << QByteArray(kRussian) << QByteArray("C") << ",";
    // Opening a FIFO for reading waits for a writer: the window hung for good.
    QTest::newRow("Plasma: a FIFO in the file's place")    << QByteArray("KDE") << "" << QByteArray("|") << QByteArray("-") << QByteArray(kRussian) << QByteArray("C") << ",";
    // clang-format on
  }

  void sourcesInOrder() {
    QFETCH(QByteArray, session);
    QFETCH(QString, region);
    QFETCH(QByteArray, plasma);
    QFETCH(QByteArray, lcAll);
    QFETCH(QByteArray, lcNumeric);
    QFETCH(QByteArray, lang);
    QFETCH(QString, separator);
    auto variable = [](const QByteArray& value) { return value == "-" ? nullptr : value.constData(); };

    SetRegion(region);
    if (plasma == "/") {
      QVERIFY(QDir().mkdir(PlasmaFile()));
    } else if (plasma == "|") {
      QCOMPARE(mkfifo(QFile::encodeName(PlasmaFile()).constData(), 0600), 0);
    } else if (plasma != "-") {
      ReplacePlasmaFile(plasma);
    }
    SetEnvironment(variable(lcAll), variable(lcNumeric), variable(lang), variable(session));
    const ui::DesktopRegionalSettings desktop;
    QCOMPARE(QString(QChar(static_cast<char16_t>(SeparatorWith(desktop)))), separator);
  }

  // Without the GNOME schema the environment counts, quietly: a child run
  // of this program on a GNOME session with no schema folder at all.
  void missingSchemaFallsBackQuietly() {
    QTemporaryDir data;
    QVERIFY(data.isValid());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), data.path());
    environment.remove(QStringLiteral("GSETTINGS_SCHEMA_DIR"));
    environment.remove(QStringLiteral("LC_ALL"));
    environment.insert(QStringLiteral("LC_NUMERIC"), QString::fromLatin1(kRussian));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--without-schema")});
    QVERIFY(child.waitForFinished(20000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(child.readAllStandardError(), QByteArray());
    QCOMPARE(child.readAllStandardOutput(), QByteArray(" 44\n"));
  }
};

int main(int argc, char** argv) {
  if (argc == 2 && qstrcmp(argv[1], "--without-schema") == 0) return WithoutSchemaChild();
  // GLib reads the configuration folder once per process, so the private
  // store is set up before anything can ask.
  QTemporaryDir config;
  if (!config.isValid()) return 1;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  qputenv("GSETTINGS_BACKEND", "keyfile");
  QApplication application(argc, argv);
  DesktopSettingsTest test(config.path());
  return QTest::qExec(&test, argc, argv);
}

#include "desktop_settings_test.moc"
