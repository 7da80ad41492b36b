# Sourced by the Windows test scripts. make_wine_prefix DIR makes a fresh
# Wine prefix in DIR and sets WINEPREFIX for it: unmanaged windows (so that
# the program places its own frame, as on Windows), the fonts Wine ships
# (Tahoma among them) installed as the system's, and Wine's own noise off.
# end_wine_prefix stops the prefix's wineserver and waits for it.
make_wine_prefix() {
  local dir=$1
  rm -rf "$dir"
  mkdir -p "$dir"
  export WINEPREFIX=$dir
  export WINEDEBUG=${WINEDEBUG:--all}
  # No Mono or Gecko downloads: nothing here needs them.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export LANG=C.UTF-8
  unset LC_ALL LC_NUMERIC
  wineboot --init >"$dir.wineboot.log" 2>&1 || { echo "wineboot failed:"; tail -n 20 "$dir.wineboot.log"; return 1; }
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 || return 1
  mkdir -p "$dir/drive_c/windows/Fonts"
  cp /usr/share/wine/fonts/*.ttf "$dir/drive_c/windows/Fonts/" 2>/dev/null
  [[ -f $dir/drive_c/windows/Fonts/tahoma.ttf ]] || { echo "no tahoma.ttf in /usr/share/wine/fonts (fonts-wine)"; return 1; }
  wineserver --wait
}

end_wine_prefix() {
  [[ -n ${WINEPREFIX:-} ]] && wineserver -k 2>/dev/null
  [[ -n ${WINEPREFIX:-} ]] && wineserver --wait 2>/dev/null
  return 0
}
