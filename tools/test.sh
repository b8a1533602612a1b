#!/usr/bin/env bash
# Sets up, builds and runs every test: once as a normal build, once under
# AddressSanitizer and UndefinedBehaviorSanitizer; then the network tests once
# more under ThreadSanitizer. Window tests run in Xvfb. Between them it builds
# and checks the Debian package.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh

JOBS="$(nproc)"
export SDL_AUDIODRIVER=dummy
# Leaks inside the X11/Mesa stack are not ours to fix.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

build() {
  local dir="$1"
  shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$JOBS"
}

run_tests() {
  local dir="$1"
  shift
  xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$dir" --output-on-failure --timeout 300 "$@"
}

# Tests run in parallel; those that open a game window share a ctest
# resource lock, so only one window at a time takes keys and frames.
echo "== build and test =="
build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_tests build -j"$JOBS"

echo "== build and check the Debian package, then play it unpacked =="
bash tools/package.sh
root="$(mktemp -d)"
dpkg-deb -x zindrel_*_amd64.deb "$root"
# What apt brings along with it: the font the package links to.
mkdir -p "$root/usr/share/fonts/truetype"
ln -s /usr/share/fonts/truetype/dejavu "$root/usr/share/fonts/truetype/dejavu"
ZINDREL_INSTALLED_ROOT="$root" run_tests build -R '^InstalledGame\.'
rm -rf "$root"

echo "== build and test with AddressSanitizer + UndefinedBehaviorSanitizer =="
build build-asan -DCMAKE_BUILD_TYPE=Debug -DZINDREL_SANITIZE=ON -DZINDREL_BENCH=OFF
run_tests build-asan -LE sdl -j"$JOBS"
# SDL's X11/GL libraries are gone before the leak check: see tests/CMakeLists.txt.
ASAN_OPTIONS="detect_leaks=0" run_tests build-asan -L sdl -j"$JOBS"

echo "== build and test the network with ThreadSanitizer =="
build build-tsan -DCMAKE_BUILD_TYPE=Debug -DZINDREL_TSAN=ON -DZINDREL_BENCH=OFF
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" run_tests build-tsan -j"$JOBS"
