#!/usr/bin/env bash
# Builds the Debian package zindrel_<version>_amd64.deb in the repository's
# root and checks it: desktop entry, metainfo, man page, lintian and size.
# The build has its own directory (build-pkg), configured for /usr with
# Debian's hardening flags, the shared Lua library and the system's font.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh --package

BUILD=build-pkg
APP_ID=io.github.zindrel.Zindrel
MAX_BYTES=$((5 * 1024 * 1024))

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags="$(dpkg-buildflags --get CPPFLAGS)"
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DZINDREL_TESTS=OFF -DZINDREL_BENCH=OFF -DZINDREL_STATIC_LUA=OFF -DZINDREL_SYSTEM_FONT=ON \
  "${launcher[@]}" >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target zindrel.bin zindrel_data zindrel_package_files

rm -f "$BUILD"/cpack/*.deb
(cd "$BUILD" && cpack -G DEB -B "$PWD/cpack" >/dev/null)
debs=("$BUILD"/cpack/zindrel_*_amd64.deb)
deb="${debs[0]}"
rm -f zindrel_*_amd64.deb
cp "$deb" .
deb="$(basename "$deb")"
echo "Built $deb"

echo "== checks =="
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
dpkg-deb -x "$deb" "$stage"
desktop-file-validate "$stage/usr/share/applications/$APP_ID.desktop"
appstreamcli validate --no-net --pedantic "$stage/usr/share/metainfo/$APP_ID.metainfo.xml"
warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l \
  "$stage/usr/share/man/man6/zindrel.6.gz" 2>&1 >/dev/null)"
if [ -n "$warnings" ]; then
  echo "man page warnings:"
  echo "$warnings"
  exit 1
fi
# Errors fail the build; warnings are shown.
lintian --fail-on error --tag-display-limit 0 --display-info "$deb"
size=$(stat -c %s "$deb")
if [ "$size" -gt "$MAX_BYTES" ]; then
  echo "$deb is $size bytes, more than $MAX_BYTES"
  exit 1
fi
echo "$deb: $size bytes, checks passed"
