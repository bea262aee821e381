#!/usr/bin/env bash
# Builds the Debian package from the build (build/, or BUILD_DIR; scripts/build.sh makes it) and
# checks it as a distribution would: lintian with no error and no warning, the AppStream
# metadata (appstreamcli) and the desktop entry (desktop-file-validate) with no error and no
# warning; then unpacks it into an empty folder and runs the installed programs from there
# (tests/package/installed.sh). The package is left in the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${BUILD_DIR:-build}")
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

rm -f "$build"/farbidder_*.deb
(cd "$build" && cpack -G DEB --config CPackConfig.cmake >"$build/cpack.log") ||
  fail "cpack (its output: $build/cpack.log)"
deb=$(ls "$build"/farbidder_*.deb)
echo "== $deb"

echo "== lintian"
lintian --fail-on error,warning "$deb"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"

echo "== appstreamcli validate"
metainfo=$(ls "$root"/usr/share/metainfo/*.metainfo.xml)
said=$(appstreamcli validate --no-net "$metainfo") || fail "appstreamcli: $said"
echo "$said"
! grep -Eq '^[EW]:' <<<"$said" || fail "appstreamcli reports an error or a warning"

echo "== desktop-file-validate"
said=$(desktop-file-validate "$root/usr/share/applications/farbidder.desktop" 2>&1) ||
  fail "desktop-file-validate: $said"
[ -z "$said" ] || fail "desktop-file-validate: $said"
echo "clean"

bash tests/package/installed.sh "$root" "$build/tests/package/screenshots"
