#!/usr/bin/env bash
# lint_package.sh <build-folder>
# Makes the Debian package as a school would (`cpack -G DEB` in the build folder) and checks
# it: the dependencies a fresh machine needs, and nothing lintian counts as an error or a
# warning.
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log") || { cat "$out/cpack.log"; exit 1; }
package=$(ls "$out"/lumina_*.deb)

depends=$(dpkg-deb --field "$package" Depends)
echo "Depends: $depends"
for needed in fonts-ipafont-gothic libqt6widgets6 libqt6gui6 libqt6core6 libc6; do
  if ! grep -Eq "(^|, )$needed( |,|$)" <<<"$depends"; then
    echo "missing dependency: $needed"
    exit 1
  fi
done

lintian --fail-on error,warning "$package"
