// GIO's headers first: they name struct members "signals", which Qt's
// headers define as a keyword. Only its types and GLib's functions are
// linked; GIO itself is opened at run time, on GNOME sessions alone, since
// its libraries cost every other start a few megabytes.
#include <gio/gio.h>

#include <dlfcn.h>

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
  // one arrive.
  plasma_folder_ = ConfigFolder();
  plasma_file_ = plasma_folder_ + QLatin1Char('/') + QLatin1String(kPlasmaFileName);
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] {
    WatchPlasmaFile();
    emit Changed();
  });
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
    WatchPlasmaFile();
    emit Changed();
  });
  if (QFileInfo(plasma_folder_).isDir()) watcher_.addPath(plasma_folder_);
  WatchPlasmaFile();
}

void DesktopRegionalSettings::WatchPlasmaFile() {
  if (!watcher_.files().contains(plasma_file_) && QFileInfo::exists(plasma_file_)) watcher_.addPath(plasma_file_);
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
  QFile file(plasma_file_);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kPlasmaFileLimit) return {};
  return PlasmaNumericLocales(file.read(kPlasmaFileLimit));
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
