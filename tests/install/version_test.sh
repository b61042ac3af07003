#!/usr/bin/env bash
# One version everywhere: the project's (CMakeLists.txt, from which the
# manual page, the metainfo and the Windows installer take it) is the
# Debian package's upstream version, the About box's and its preview's.
set -u
src=$1 version=$2
status=0
fail() { echo "FAIL: $*"; status=1; }

package=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
[ "${package%-*}" = "$version" ] || fail "debian/changelog says $package, the project $version"
grep -qF "u\"Version $version\"" "$src/screens/templates.cpp" || fail "the About box does not say Version $version"
grep -qF "\"Version $version\"" "$src/tools/compose_screens.py" || fail "the About box's preview does not say Version $version"
[ "$status" -eq 0 ] && echo "version $version everywhere"
exit "$status"
