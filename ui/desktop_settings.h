// The desktop's own format setting, which the user changes in the desktop's
// settings while programs run: GNOME keeps it in GSettings, Plasma in its
// formats file. The environment a program was started with is fixed at
// login and cannot follow such a change, so the window reads these first
// (after an explicit LC_ALL) and watches them.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

#include <string>
#include <vector>

namespace ui {

// The locale names a Plasma formats file gives for numbers, in the order
// they count: [Formats] LC_NUMERIC, then LANG. Missing keys, other groups,
// comments and localised keys ("LANG[de]") give nothing.
std::vector<std::string> PlasmaNumericLocales(const QByteArray& contents);

class DesktopRegionalSettings : public QObject {
  Q_OBJECT

 public:
  // Connects to the settings store and the formats file of this moment's
  // environment (XDG_CONFIG_HOME, XDG_CURRENT_DESKTOP, GSETTINGS_BACKEND).
  // Without a GLib main context turning (Qt's event loop is one) the store's
  // notices do not arrive.
  explicit DesktopRegionalSettings(QObject* parent = nullptr);
  ~DesktopRegionalSettings() override;
  DesktopRegionalSettings(const DesktopRegionalSettings&) = delete;
  DesktopRegionalSettings& operator=(const DesktopRegionalSettings&) = delete;

  // The first usable locale the desktop's settings name, read now: on a
  // Plasma session the formats file before GNOME's region, elsewhere the
  // other way round. Empty when neither names an installed locale.
  std::string LocaleName() const;

  // The path of the Plasma formats file this object reads and watches.
  const QString& PlasmaFile() const { return plasma_file_; }

  // The instance that ReloadRegionalSettings consults: the one most
  // recently built and not yet destroyed.
  static DesktopRegionalSettings* Current();

 signals:
  // One of the settings may have changed. The solver's record has been
  // reloaded already (ReloadRegionalSettings) when other receivers see it.
  void Changed();

 private:
  std::string GnomeRegion() const;
  std::vector<std::string> PlasmaLocales() const;
  void WatchPlasmaFile();

  void* gsettings_ = nullptr;  // GSettings*, so that GIO's headers stay in the source
  unsigned long changed_handler_ = 0;
  QString plasma_folder_;
  QString plasma_file_;
  QFileSystemWatcher watcher_;
  DesktopRegionalSettings* previous_current_ = nullptr;
};

// Fills the solver's record: LC_ALL when set and not empty, else the
// desktop's setting (when a DesktopRegionalSettings exists), else
// LC_NUMERIC, else LANG, else '.'. Never throws; out of memory the previous
// record stays.
void ReloadRegionalSettings() noexcept;

}  // namespace ui
