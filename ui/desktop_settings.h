// The desktop's own format setting, which the user changes in the desktop's
// settings while programs run: GNOME keeps it in GSettings, Plasma in its
// formats file. The environment a program was started with is fixed at
// login and cannot follow such a change, so the window reads the setting of
// the running desktop first (after an explicit LC_ALL) and watches it.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>
#include <string>
#include <vector>

#include "solver/regional_settings.h"

namespace ui {

// The locale names a Plasma formats file gives for numbers, in the order
// they count: [Formats] LC_NUMERIC, then LANG. Missing keys, other groups,
// comments and localised keys ("LANG[de]") give nothing.
std::vector<std::string> PlasmaNumericLocales(const QByteArray& contents);

class DesktopRegionalSettings : public QObject {
  Q_OBJECT

 public:
  // Which desktop's setting counts, from XDG_CURRENT_DESKTOP: KDE, a
  // Plasma session; else GNOME (also "ubuntu:GNOME" and the like); else
  // none, and the environment decides.
  enum class Session { kGnome, kPlasma, kOther };
  static Session SessionOfEnvironment();

  // On a GNOME session connects to the settings store, on a Plasma session
  // watches the formats file in this moment's XDG_CONFIG_HOME (else
  // ~/.config), or that folder's nearest existing ancestor until it exists;
  // elsewhere does nothing. Only a regular file of at most 64 KiB is read or
  // watched (a FIFO, a device, a socket or a folder in its place counts as
  // no file), and the file's notices give at most one reload per 100 ms.
  explicit DesktopRegionalSettings(QObject* parent = nullptr);
  ~DesktopRegionalSettings() override;
  DesktopRegionalSettings(const DesktopRegionalSettings&) = delete;
  DesktopRegionalSettings& operator=(const DesktopRegionalSettings&) = delete;

  // The locale names the running desktop's setting gives for numbers, read
  // now, in the order they count: GNOME's region; Plasma's LC_NUMERIC, then
  // its LANG. None on other sessions. Unchecked: form::ChooseNumberSettings
  // passes over a name that is not a plain, installed locale.
  std::vector<std::string> LocaleNames() const;

 signals:
  // One of the settings may have changed.
  void Changed();

 private:
  void ConnectGnome();
  void WatchPlasma();
  void WatchPlasmaFile();
  std::string GnomeRegion() const;
  std::vector<std::string> PlasmaLocales() const;

  Session session_;
  void* gsettings_ = nullptr;  // GSettings*, so that GIO's headers stay in the source
  unsigned long changed_handler_ = 0;
  QString plasma_folder_;
  QString plasma_file_;
  QFileSystemWatcher watcher_;
  QTimer reload_pause_;  // coalesces the watcher's notices into one reload
};

// The number settings now, in form::ChooseNumberSettings' order: LC_ALL when
// set and not empty, else the setting of the desktop (none when desktop is
// null), else LC_NUMERIC, else LANG, else '.'. nullopt only when memory ran
// out on the way.
std::optional<solver::RegionalNumberSettings> ReadNumberSettings(const DesktopRegionalSettings* desktop) noexcept;

}  // namespace ui
