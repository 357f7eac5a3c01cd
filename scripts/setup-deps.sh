#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Safe to run again: it does nothing
# when every package is already there. Needs root (or sudo).
set -euo pipefail

native=(build-essential cmake ninja-build pkg-config libpng-dev libgif-dev libstb-dev libx11-dev
        libxrandr-dev libxinerama-dev
        libfluidsynth-dev fluidsynth timgm6mb-soundfont fluid-soundfont-gm sox
        libgtest-dev libgmock-dev googletest libbenchmark-dev clang libclang-rt-14-dev clang-format
        xvfb xserver-xephyr xdotool x11-utils x11-xserver-utils imagemagick valgrind
        locales fonts-ipafont-gothic fonts-ipafont-mincho xdaliclock python3 procps)
# wine64 runs the installer in a 64-bit prefix too (the saver itself is 32-bit: wine32). The
# 32-bit Wine finds the monitors of a Xinerama server (the two-monitor tests) through the 32-bit
# libXinerama, which it loads at run time and no package of Wine depends on.
windows=(mingw-w64 g++-mingw-w64-i686-win32 wine wine32:i386 wine64 libxinerama1:i386)
# The Wayland front-end (client library, protocol files, keymaps, window frames) and the
# compositors its tests run it in (headless sway; headless GNOME Shell, driven from Python).
wayland=(libwayland-dev wayland-protocols libxkbcommon-dev librust-wayland-protocols-dev
         libdecor-0-dev libdecor-0-plugin-1-cairo sway grim wtype xwayland swayidle
         gnome-shell python3-gi gir1.2-glib-2.0)
# Sound output through a sound server or ALSA, and a sound server for the tests.
sound=(libpulse-dev libasound2-dev pulseaudio pulseaudio-utils)
# The Linux settings window, and msgfmt for the Linux programs' translations.
settings_window=(libgtk-4-dev libglib2.0-dev-bin gettext)
# The idle watcher (its session bus client, X11's idle time, KDE's older idle protocol file) and
# the desktops its tests run it under (headless GNOME Shell driven from Python, KWin).
idle=(libsystemd-dev libxss-dev plasma-wayland-protocols gnome-shell python3-gi gir1.2-glib-2.0
      kwin-wayland)
# Packages for users: the Windows installer, the Debian package, and the screen savers that run us.
packaging=(nsis lintian dpkg-dev fakeroot man-db xscreensaver xscreensaver-data mate-screensaver dbus
           dbus-x11 desktop-file-utils)

# The web page: emscripten builds it, oggenc encodes its tune; its tests run it in three browser
# engines: Chromium (its DevTools protocol through a pipe), Firefox ESR (WebDriver BiDi, spoken
# with python3-websocket) and WebKitGTK (WebKitWebDriver under Xvfb, driven by python3-selenium).
web=(emscripten vorbis-tools chromium firefox-esr webkit2gtk-driver python3-selenium
     python3-websocket)

sudo_=()
[ "$(id -u)" -eq 0 ] || sudo_=(sudo)

missing=()
for p in "${native[@]}" "${windows[@]}" "${wayland[@]}" "${sound[@]}" "${settings_window[@]}" \
         "${idle[@]}" "${packaging[@]}" "${web[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup-deps: installing ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo_[@]}" dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_[@]}" apt-get update -qq -o DPkg::Lock::Timeout=600
  "${sudo_[@]}" apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=600 \
    "${missing[@]}" >/dev/null
fi

# Wine picks the ANSI code page from the Unix locale: ja_JP.UTF-8 gives code page 932, en_US.UTF-8
# code page 1252 and zh_CN.UTF-8 code page 936 (the tests run the saver under all three).
for wanted in ja_JP en_US zh_CN; do
  if ! locale -a 2>/dev/null | grep -qi "^$wanted\.utf-\?8$"; then
    "${sudo_[@]}" sed -i "s/^# *\($wanted.UTF-8 UTF-8\)/\1/" /etc/locale.gen
    grep -q "^$wanted.UTF-8 UTF-8" /etc/locale.gen ||
      echo "$wanted.UTF-8 UTF-8" | "${sudo_[@]}" tee -a /etc/locale.gen >/dev/null
    "${sudo_[@]}" locale-gen >/dev/null
  fi
done
