// GIO's headers first: they name struct members "signals", which Qt's
// headers define as a keyword. Only its types and GLib's functions are
// linked; GIO itself is opened at run time, on GNOME sessions alone, since
// its libraries cost every other start a few megabytes.
#include <gio/gio.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "ui/desktop_settings.h"

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTimer>
#include <QtGlobal>

#include "form/settings_sources.h"
#include "platform/posix/locale_settings.h"

namespace ui {
namespace {

constexpr char kGnomeSchema[] = "org.gnome.system.locale";
constexpr char kGnomeKey[] = "region";
constexpr char kPlasmaFileName[] = "plasma-localerc";
// A formats file is a few lines; anything far larger is not one.
constexpr qint64 kPlasmaFileLimit = 64 * 1024;
// Change notices closer together than this give one reload: a file written
// in a loop (or a watch that fires on every write) must not keep a core busy.
constexpr int kReloadPauseMilliseconds = 100;
// How often GLib's own context is turned where Qt's loop does not turn it.
constexpr int kGlibPollMilliseconds = 500;

// The XDG configuration folder: XDG_CONFIG_HOME when it is an absolute path,
// else ~/.config.
QString ConfigFolder() {
  const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (!configured.isEmpty() && QDir::isAbsolutePath(configured)) return QDir::cleanPath(configured);
  return QDir::homePath() + QStringLiteral("/.config");
}

// GIO's functions that the GNOME source uses, from the library opened at
// run time. All null when it cannot be opened or lacks one of them.
struct Gio {
  decltype(&g_settings_schema_source_get_default) schema_source_get_default = nullptr;
  decltype(&g_settings_schema_source_lookup) schema_source_lookup = nullptr;
  decltype(&g_settings_schema_has_key) schema_has_key = nullptr;
  decltype(&g_settings_schema_get_key) schema_get_key = nullptr;
  decltype(&g_settings_schema_key_get_value_type) schema_key_get_value_type = nullptr;
  decltype(&g_settings_schema_key_unref) schema_key_unref = nullptr;
  decltype(&g_settings_schema_unref) schema_unref = nullptr;
  decltype(&g_settings_new_full) settings_new_full = nullptr;
  decltype(&g_settings_get_string) settings_get_string = nullptr;
  decltype(&g_signal_connect_data) signal_connect_data = nullptr;
  decltype(&g_signal_handler_disconnect) signal_handler_disconnect = nullptr;
  decltype(&g_object_unref) object_unref = nullptr;
};

template <typename Function>
bool Resolve(void* library, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(dlsym(library, name));
  return *function != nullptr;
}

// Opened once and never closed: GIO registers types that must outlive it.
const Gio* OpenGio() {
  static const Gio* const gio = []() -> const Gio* {
    void* library = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static Gio api;
    const bool complete =
        Resolve(library, "g_settings_schema_source_get_default", &api.schema_source_get_default) &&
        Resolve(library, "g_settings_schema_source_lookup", &api.schema_source_lookup) &&
        Resolve(library, "g_settings_schema_has_key", &api.schema_has_key) &&
        Resolve(library, "g_settings_schema_get_key", &api.schema_get_key) &&
        Resolve(library, "g_settings_schema_key_get_value_type", &api.schema_key_get_value_type) &&
        Resolve(library, "g_settings_schema_key_unref", &api.schema_key_unref) &&
        Resolve(library, "g_settings_schema_unref", &api.schema_unref) &&
        Resolve(library, "g_settings_new_full", &api.settings_new_full) &&
        Resolve(library, "g_settings_get_string", &api.settings_get_string) &&
        Resolve(library, "g_signal_connect_data", &api.signal_connect_data) &&
        Resolve(library, "g_signal_handler_disconnect", &api.signal_handler_disconnect) &&
        Resolve(library, "g_object_unref", &api.object_unref);
    return complete ? &api : nullptr;
  }();
  return gio;
}

// Whether the path names a regular file (after symbolic links). Only such a
// file is opened: opening a FIFO would wait for a writer, and a device may
// do something on open or stream without end.
bool IsRegularFile(const QString& path) {
  struct stat status {};
  return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

// The contents of a regular file of at most `limit` bytes; nullopt for
// anything else. The opened descriptor is checked once more, since the name
// may have been given to a FIFO or a device between the look and the open,
// and the open itself never waits.
std::optional<QByteArray> ReadSmallRegularFile(const QString& path, qint64 limit) {
  if (!IsRegularFile(path)) return std::nullopt;
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<QByteArray> contents;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= limit) {
    // One byte more than the limit tells a file that grew since fstat.
    QByteArray buffer(limit + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < buffer.size()) {
      const ssize_t got = ::read(fd, buffer.data() + filled, static_cast<std::size_t>(buffer.size() - filled));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      filled += got;
    }
    if (filled <= limit) {
      buffer.truncate(filled);
      contents = std::move(buffer);
    }
  }
  ::close(fd);
  return contents;
}

// The folder itself when it exists, else its nearest existing ancestor.
QString NearestExistingFolder(QString folder) {
  while (!QFileInfo(folder).isDir()) {
    const QString parent = QFileInfo(folder).path();
    if (parent == folder) return {};
    folder = parent;
  }
  return folder;
}

void OnGSettingsChanged(GSettings*, const gchar*, gpointer self) {
  emit static_cast<DesktopRegionalSettings*>(self)->Changed();
}

// A group header "[Name]" (KDE nests groups as "[A][B]": not ours).
bool IsGroupHeader(const QByteArray& line, QByteArray* name) {
  if (!line.startsWith('[')) return false;
  const qsizetype close = line.indexOf(']');
  *name = close > 0 && close == line.size() - 1 ? line.mid(1, close - 1) : QByteArray();
  return true;
}

}  // namespace

std::vector<std::string> PlasmaNumericLocales(const QByteArray& contents) {
  QByteArray numeric;
  QByteArray lang;
  bool in_formats = false;
  for (const QByteArray& raw : contents.split('\n')) {
    const QByteArray line = raw.trimmed();
    QByteArray group;
    if (IsGroupHeader(line, &group)) {
      in_formats = group == "Formats";
      continue;
    }
    if (!in_formats || line.isEmpty() || line.startsWith('#')) continue;
    const qsizetype equals = line.indexOf('=');
    if (equals <= 0) continue;
    QByteArray key = line.left(equals).trimmed();
    // Flags such as "[$i]" (immutable) keep the key; a language in brackets
    // makes it another key.
    if (const qsizetype bracket = key.indexOf("[$"); bracket > 0) key.truncate(bracket);
    const QByteArray value = line.mid(equals + 1).trimmed();
    // The last entry wins, as in the desktop's own reading.
    if (key == "LC_NUMERIC") numeric = value;
    if (key == "LANG") lang = value;
  }
  std::vector<std::string> names;
  for (const QByteArray& name : {numeric, lang}) {
    if (!name.isEmpty()) names.push_back(name.toStdString());
  }
  return names;
}

DesktopRegionalSettings::Session DesktopRegionalSettings::SessionOfEnvironment() {
  const QList<QByteArray> desktops = qgetenv("XDG_CURRENT_DESKTOP").split(':');
  if (desktops.contains("KDE")) return Session::kPlasma;
  if (desktops.contains("GNOME")) return Session::kGnome;
  return Session::kOther;
}

DesktopRegionalSettings::DesktopRegionalSettings(QObject* parent)
    : QObject(parent), session_(SessionOfEnvironment()) {
  if (session_ == Session::kGnome) ConnectGnome();
  if (session_ == Session::kPlasma) WatchPlasma();
}

DesktopRegionalSettings::~DesktopRegionalSettings() {
  if (gsettings_ != nullptr) {
    const Gio* gio = OpenGio();
    gio->signal_handler_disconnect(gsettings_, changed_handler_);
    gio->object_unref(gsettings_);
  }
}

void DesktopRegionalSettings::ConnectGnome() {
  const Gio* gio = OpenGio();
  if (gio == nullptr) return;
  // Only where the schema is installed (creating the settings without it
  // would end the program) and has the key as a string.
  GSettingsSchemaSource* source = gio->schema_source_get_default();
  if (source == nullptr) return;
  GSettingsSchema* schema = gio->schema_source_lookup(source, kGnomeSchema, TRUE);
  if (schema == nullptr) return;
  if (gio->schema_has_key(schema, kGnomeKey)) {
    GSettingsSchemaKey* key = gio->schema_get_key(schema, kGnomeKey);
    if (g_variant_type_equal(gio->schema_key_get_value_type(key), G_VARIANT_TYPE_STRING)) {
      GSettings* settings = gio->settings_new_full(schema, nullptr, nullptr);
      changed_handler_ = gio->signal_connect_data(settings, "changed::region", G_CALLBACK(OnGSettingsChanged), this,
                                                  nullptr, GConnectFlags{});
      gsettings_ = settings;
    }
    gio->schema_key_unref(key);
  }
  gio->schema_unref(schema);

  // The store's notices come through GLib's main context, which Qt's event
  // loop turns unless Qt was told not to use GLib (QT_NO_GLIB); then a slow
  // timer turns it, so a change still arrives within half a second.
  const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (gsettings_ != nullptr && (dispatcher == nullptr || !dispatcher->inherits("QEventDispatcherGlib"))) {
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [] {
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
    });
    poll->start(kGlibPollMilliseconds);
  }
}

void DesktopRegionalSettings::WatchPlasma() {
  // The file may come and go and is usually replaced, not written in place,
  // which ends a watch on the file itself; the folder's watch sees the new
  // one arrive. A folder that does not exist yet is waited for by watching
  // its nearest existing ancestor.
  plasma_folder_ = ConfigFolder();
  plasma_file_ = plasma_folder_ + QLatin1Char('/') + QLatin1String(kPlasmaFileName);
  reload_pause_.setSingleShot(true);
  reload_pause_.setInterval(kReloadPauseMilliseconds);
  connect(&reload_pause_, &QTimer::timeout, this, [this] {
    WatchPlasmaFile();
    emit Changed();
  });
  // A notice starts the pause, and the file's watch rests until it ends
  // (its end reads the file as it is then and watches it anew), so a file
  // written in a loop wakes the window ten times a second, not at every
  // write. More notices within the pause add nothing.
  auto notice = [this] {
    if (watcher_.files().contains(plasma_file_)) watcher_.removePath(plasma_file_);
    if (!reload_pause_.isActive()) reload_pause_.start();
  };
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, notice);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, notice);
  WatchPlasmaFile();
}

void DesktopRegionalSettings::WatchPlasmaFile() {
  // One folder is watched: the nearest existing one. A deeper one made
  // while the watch moved is caught by looking once more (a few times at
  // most, if folders keep appearing).
  QString folder = NearestExistingFolder(plasma_folder_);
  for (int look = 0; look < 8 && !folder.isEmpty(); ++look) {
    for (const QString& other : watcher_.directories()) {
      if (other != folder) watcher_.removePath(other);
    }
    if (!watcher_.directories().contains(folder)) watcher_.addPath(folder);
    const QString nearest = NearestExistingFolder(plasma_folder_);
    if (nearest == folder) break;
    folder = nearest;
  }
  // Only a regular file is watched: a watch on a device would fire on every
  // write anyone makes to it.
  const bool watched = watcher_.files().contains(plasma_file_);
  const bool regular = IsRegularFile(plasma_file_);
  if (!watched && regular) watcher_.addPath(plasma_file_);
  if (watched && !regular) watcher_.removePath(plasma_file_);
}

std::string DesktopRegionalSettings::GnomeRegion() const {
  if (gsettings_ == nullptr) return {};
  gchar* value = OpenGio()->settings_get_string(static_cast<GSettings*>(gsettings_), kGnomeKey);
  std::string region = value != nullptr ? value : "";
  g_free(value);
  return region;
}

std::vector<std::string> DesktopRegionalSettings::PlasmaLocales() const {
  if (plasma_file_.isEmpty()) return {};
  const std::optional<QByteArray> contents = ReadSmallRegularFile(plasma_file_, kPlasmaFileLimit);
  return contents ? PlasmaNumericLocales(*contents) : std::vector<std::string>();
}

std::vector<std::string> DesktopRegionalSettings::LocaleNames() const {
  if (session_ == Session::kGnome) {
    std::string region = GnomeRegion();
    if (!region.empty()) return {std::move(region)};
  }
  if (session_ == Session::kPlasma) return PlasmaLocales();
  return {};
}

namespace {

// The environment and the system's locales, with the desktop's setting
// between LC_ALL and LC_NUMERIC.
class DesktopSources : public platform::EnvironmentSettingsSources {
 public:
  explicit DesktopSources(const DesktopRegionalSettings* desktop) : desktop_(desktop) {}
  std::vector<std::string> DesktopLocales() const override {
    return desktop_ != nullptr ? desktop_->LocaleNames() : std::vector<std::string>{};
  }

 private:
  const DesktopRegionalSettings* desktop_;
};

}  // namespace

std::optional<solver::RegionalNumberSettings> ReadNumberSettings(const DesktopRegionalSettings* desktop) noexcept {
  try {
    return form::ChooseNumberSettings(DesktopSources(desktop));
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace ui
