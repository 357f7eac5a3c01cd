#!/usr/bin/env bash
# make deb: the Debian packages build/poromeki_VERSION_ARCH.deb and
# build/poromeki-settings_VERSION_ARCH.deb. Together they hold whatever `cmake --install` puts
# under /usr (a release build of its own in build/deb, with Debian's hardening flags, stripped):
# the settings window (GTK 4) in poromeki-settings, which poromeki recommends, so that the saver
# installs without GTK; everything else in poromeki. Each has the Debian files: the copyright
# file, the changelog, compressed manual pages, dependencies computed from its binaries by
# dpkg-shlibdeps. Prints the packages' paths, poromeki first.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
jobs=${JOBS:-$(nproc)}
build=$top/build/deb
stage=$build/stage
deb=$top/platform/linux/deb
umask 022

version=$(sed -n '1s/^poromeki (\([^)]*\)).*/\1/p' "$deb/changelog")
upstream=$(sed -n 's/^project(poromeki VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ "${version%-*}" = "$upstream" ] || {
  echo "deb: the changelog's version $version is not that of the program, $upstream" >&2
  exit 1
}
arch=$(dpkg --print-architecture)
out=$top/build/poromeki_${version}_${arch}.deb

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DPOROMEKI_TESTS=OFF -DPOROMEKI_BENCHMARKS=OFF \
  -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DCMAKE_SHARED_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DCMAKE_MODULE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null

rm -rf "$stage" "$build/stage-settings"
DESTDIR=$stage cmake --install "$build" --strip >/dev/null
# The settings window's files go to a package of their own.
settings_stage=$build/stage-settings
settings_files=(usr/libexec/poromeki/poromeki-settings)
for file in "${settings_files[@]}"; do
  [ -e "$stage/$file" ] || { echo "deb: the install has no $file" >&2; exit 1; }
  install -d "$settings_stage/$(dirname "$file")"
  mv "$stage/$file" "$settings_stage/$file"
  rmdir --ignore-fail-on-non-empty -p "$stage/$(dirname "$file")" 2>/dev/null || true
done

# package_files STAGE NAME: the Debian files of one package in its stage, and its modes.
package_files() {
  local root=$1 name=$2
  local docdir=$root/usr/share/doc/$name
  install -d "$docdir"
  install -m 0644 "$deb/copyright" "$docdir/copyright"
  gzip -9n <"$deb/changelog" >"$docdir/changelog.Debian.gz"
  install -D -m 0644 "$deb/lintian-overrides" "$root/usr/share/lintian/overrides/$name"
  sed -i "s/^poromeki:/$name:/" "$root/usr/share/lintian/overrides/$name"
  if [ -d "$root/usr/share/man" ]; then
    find "$root/usr/share/man" -type f ! -name '*.gz' -exec gzip -9nf {} +
  fi
  find "$root" -type d -exec chmod 0755 {} +
  find "$root" -type f -perm /0111 -exec chmod 0755 {} +
  find "$root" -type f ! -perm /0111 -exec chmod 0644 {} +
}
package_files "$stage" poromeki
package_files "$settings_stage" poromeki-settings

# shlib_depends STAGE: the dependencies of every ELF file there, as dpkg-shlibdeps finds them (it
# reads debian/control).
shlibs=$build/shlibs
rm -rf "$shlibs" && mkdir -p "$shlibs/debian"
printf 'Source: poromeki\n\nPackage: poromeki\nArchitecture: any\n' >"$shlibs/debian/control"
shlib_depends() {
  local elves=() f
  while IFS= read -r -d '' f; do
    if [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = '177ELF' ]; then elves+=("$f"); fi
  done < <(find "$1" -type f -print0)
  (cd "$shlibs" && dpkg-shlibdeps -O "${elves[@]}" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
}
depends=$(shlib_depends "$stage")
settings_depends=$(shlib_depends "$settings_stage")
[ -n "$depends" ] && [ -n "$settings_depends" ] || {
  echo "deb: dpkg-shlibdeps found no dependencies" >&2
  exit 1
}
# FluidSynth is loaded by its name at run time (only when a tune is synthesised), so no binary
# names it: its dependency is the one its package's shlibs file gives for that name.
fluid_lib=$(sed -n 's/^POROMEKI_FLUIDSYNTH_LIBRARY:FILEPATH=//p' "$build/CMakeCache.txt")
fluid_soname=$(objdump -p "$fluid_lib" | awk '$1 == "SONAME" { print $2 }')
fluid_package=$(dpkg -S "$(readlink -f "$fluid_lib")" | head -1 | cut -d: -f1)
fluid_shlibs=$(dpkg-query --control-path "$fluid_package" shlibs 2>/dev/null || true)
fluid_depends=$(awk -v n="${fluid_soname%.so.*}" -v v="${fluid_soname##*.so.}" \
  '$1 == n && $2 == v { $1 = ""; $2 = ""; sub(/^ +/, ""); print; exit }' "${fluid_shlibs:-/dev/null}")
[ -n "$fluid_depends" ] || { echo "deb: no dependency for $fluid_soname" >&2; exit 1; }
depends="$depends, $fluid_depends"

# build_package STAGE CONTROL DEPENDS OUT: the package of one stage.
build_package() {
  local root=$1 control=$2 package_depends=$3 package_out=$4 size
  mkdir -p "$root/DEBIAN"
  size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
  sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@SIZE@/$size/" \
      -e "s/@DEPENDS@/$package_depends/" "$control" >"$root/DEBIAN/control"
  (cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
  chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
  dpkg-deb --root-owner-group -Zxz --build "$root" "$package_out" >/dev/null
}
settings_out=$top/build/poromeki-settings_${version}_${arch}.deb
build_package "$stage" "$deb/control.in" "$depends" "$out"
build_package "$settings_stage" "$deb/control-settings.in" "$settings_depends" "$settings_out"
echo "$out"
echo "$settings_out"
