#!/usr/bin/env bash
# make deb: the Debian package build/poromeki_VERSION_ARCH.deb. It holds whatever `cmake
# --install` puts under /usr (a release build of its own in build/deb, with Debian's hardening
# flags, stripped), plus the Debian files: the copyright file, the changelog, compressed manual
# pages, dependencies computed from the binaries by dpkg-shlibdeps. Prints the package's path.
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

rm -rf "$stage"
DESTDIR=$stage cmake --install "$build" --strip >/dev/null
docdir=$stage/usr/share/doc/poromeki
install -d "$docdir"
install -m 0644 "$deb/copyright" "$docdir/copyright"
gzip -9n <"$deb/changelog" >"$docdir/changelog.Debian.gz"
install -D -m 0644 "$deb/lintian-overrides" "$stage/usr/share/lintian/overrides/poromeki"
if [ -d "$stage/usr/share/man" ]; then
  find "$stage/usr/share/man" -type f ! -name '*.gz' -exec gzip -9nf {} +
fi
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -perm /0111 -exec chmod 0755 {} +
find "$stage" -type f ! -perm /0111 -exec chmod 0644 {} +

# Dependencies of every ELF file, as dpkg-shlibdeps finds them (it reads debian/control).
elves=()
while IFS= read -r -d '' f; do
  if [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = '177ELF' ]; then elves+=("$f"); fi
done < <(find "$stage" -type f -print0)
shlibs=$build/shlibs
rm -rf "$shlibs" && mkdir -p "$shlibs/debian"
printf 'Source: poromeki\n\nPackage: poromeki\nArchitecture: any\n' >"$shlibs/debian/control"
depends=$(cd "$shlibs" && dpkg-shlibdeps -O "${elves[@]}" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "deb: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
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

mkdir -p "$stage/DEBIAN"
size=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@SIZE@/$size/" \
    -e "s/@DEPENDS@/$depends/" "$deb/control.in" >"$stage/DEBIAN/control"
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$out" >/dev/null
echo "$out"
