#!/usr/bin/env bash
# Builds what a user downloads, into dist/:
#   lumaclip_VERSION_amd64.deb            the Debian package, made by CPack from the ci build
#   lumaclip-VERSION-windows-x64.zip      lumaclip.exe, lumaclip-cli.exe, README.txt and
#                                         LICENSE.txt (the texts with Windows line ends), from
#                                         the windows cross build
# The version is the project's (CMakeLists.txt). scripts/check-packages.sh checks both files.
#   scripts/package.sh [deb|zip]   both by default, or only the one named
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

what=${1:-both}
[[ $what == both || $what == deb || $what == zip ]] || { echo "usage: $0 [deb|zip]" >&2; exit 2; }
scripts/install-deps.sh
jobs=$(nproc)
mkdir -p dist

cache_value() {  # cache_value BUILD_DIR NAME
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

if [[ $what != zip ]]; then
  echo "-- Debian package (build/ci)"
  cmake --preset ci >/dev/null
  cmake --build --preset ci -j "$jobs"
  version=$(cache_value build/ci CMAKE_PROJECT_VERSION)
  rm -f build/ci/packages/*.deb
  (cd build/ci && cpack -G DEB >/dev/null)
  cp build/ci/packages/lumaclip_"$version"_*.deb dist/
  ls -l dist/lumaclip_"$version"_*.deb
fi
[[ $what != deb ]] || exit 0

echo "-- Windows zip (build/windows)"
cmake --preset windows >/dev/null
version=$(cache_value build/windows CMAKE_PROJECT_VERSION)
programs=(platform/windows/lumaclip.exe cli/lumaclip-cli.exe)
targets=(lumaclip lumaclip-cli)
cmake --build --preset windows -j "$jobs" --target "${targets[@]}"

name=lumaclip-$version-windows-x64
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$name"
for program in "${programs[@]}"; do cp "build/windows/$program" "$stage/$name/"; done
homepage=$(cache_value build/windows CMAKE_PROJECT_HOMEPAGE_URL)
sed -e "s|@VERSION@|$version|g" -e "s|@HOMEPAGE@|$homepage|g" -e 's/$/\r/' \
  packaging/windows/README.txt >"$stage/$name/README.txt"
sed -e 's/$/\r/' LICENSE >"$stage/$name/LICENSE.txt"
# The same sources give the same zip: every entry carries the last commit's time.
touch -d "@$(git log -1 --format=%ct)" "$stage/$name" "$stage/$name"/*
rm -f "dist/$name.zip"
(cd "$stage" && zip -X -q -r "$root/dist/$name.zip" "$name")
ls -l "dist/$name.zip"
