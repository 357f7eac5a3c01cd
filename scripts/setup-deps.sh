#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Safe to run again: it does nothing
# when every package is already there. Needs root (or sudo).
set -euo pipefail

native=(build-essential cmake ninja-build pkg-config libpng-dev libgif-dev libstb-dev libx11-dev
        libfluidsynth-dev fluidsynth timgm6mb-soundfont fluid-soundfont-gm sox
        libgtest-dev libgmock-dev googletest libbenchmark-dev clang libclang-rt-14-dev clang-format
        xvfb xdotool x11-utils x11-xserver-utils imagemagick valgrind
        locales fonts-ipafont-gothic fonts-ipafont-mincho xdaliclock)
windows=(mingw-w64 g++-mingw-w64-i686-posix wine wine32:i386)

sudo_=()
[ "$(id -u)" -eq 0 ] || sudo_=(sudo)

missing=()
for p in "${native[@]}" "${windows[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup-deps: installing ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo_[@]}" dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_[@]}" apt-get update -qq
  "${sudo_[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Wine picks the ANSI code page from the Unix locale: ja_JP.UTF-8 gives code page 932.
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  "${sudo_[@]}" sed -i 's/^# *\(ja_JP.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' | "${sudo_[@]}" tee -a /etc/locale.gen >/dev/null
  "${sudo_[@]}" locale-gen >/dev/null
fi
