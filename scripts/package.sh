#!/usr/bin/env bash
# Makes the Debian package tushu_VERSION_ARCH.deb of the programs in build/ (or $TUSHU_BUILD_DIR),
# the build scripts/build.sh makes (it builds what is missing): they are installed with
# `cmake --install --prefix /usr --strip` into a staging folder, so no second build is needed.
# Depends come from dpkg-shlibdeps plus the Qt plugins and fonts the programs load at run time;
# lintian must report no error.
#   scripts/package.sh [OUTPUT_DIR]     (default: BUILD/package)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TUSHU_BUILD_DIR:-$root/build}"
out="${1:-$build/package}"

# What the package holds: the programs, the helpers, the manual pages, the completion, the icons.
needed=(src/app/tushu src/admin/tushu-admin src/web/tushu-web helpers/tushu-xls-reader helpers/tushu-z3950
  packaging/man/tushu.1 packaging/man/tushu-admin.1 packaging/man/tushu-web.1 packaging/completions/tushu-admin
  packaging/icons/48x48/tushu.png)
for f in "${needed[@]}"; do
  if [ ! -e "$build/$f" ]; then
    echo "package: building what the package needs into $build"
    "$root/scripts/build.sh" tushu_packaging_files tushu-xls-reader tushu-z3950
    break
  fi
done

version="$("$build/src/admin/tushu-admin" --version | awk '{print $2}')"
arch="$(dpkg --print-architecture)"
stage="$(mktemp -d "${TMPDIR:-/tmp}/tushu-package.XXXXXX")"
trap 'rm -rf "$stage"' EXIT
pkg="$stage/debian/tushu"

DESTDIR="$pkg" cmake --install "$build" --prefix /usr --strip >/dev/null

# The files a Debian package carries beside the programs.
doc="$pkg/usr/share/doc/tushu"
mkdir -p "$doc"
cp "$root/packaging/copyright" "$doc/copyright"
date_rfc="$(date -R -u -d "@${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}")"
printf 'tushu (%s) unstable; urgency=medium\n\n  * Version %s.\n\n -- %s  %s\n' "$version" "$version" \
  "tushu maintainers <maintainers@users.noreply.c-seed-d5ad9e4f.example>" "$date_rfc" | gzip -9n > "$doc/changelog.gz"
gzip -9n "$pkg"/usr/share/man/man1/*.1

# The files must be valid before they ship.
desktop-file-validate "$pkg/usr/share/applications/tushu.desktop"
appstreamcli validate --no-net "$pkg"/usr/share/metainfo/*.metainfo.xml >/dev/null
for page in "$pkg"/usr/share/man/man1/*.1.gz; do
  warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)"
  if [ -n "$warnings" ]; then
    echo "package: $page: $warnings" >&2
    exit 1
  fi
done
bash -n "$pkg/usr/share/bash-completion/completions/tushu-admin"

# Ownership comes from dpkg-deb; modes as Debian wants them.
find "$pkg" -type d -exec chmod 0755 {} +
find "$pkg" -type f -exec chmod 0644 {} +
chmod 0755 "$pkg"/usr/bin/* "$pkg"/usr/libexec/tushu/*

# Depends: the libraries the binaries link (dpkg-shlibdeps reads debian/control), and what Qt
# loads at run time: the X11 platform plugin, the SQL drivers, Qt's Chinese translations and the
# fonts the screens and labels draw in.
cat > "$stage/debian/control" <<EOF
Source: tushu

Package: tushu
Architecture: any
EOF
shlibs="$(cd "$stage" && dpkg-shlibdeps -O -e debian/tushu/usr/bin/* -e debian/tushu/usr/libexec/tushu/* 2>/dev/null \
  | sed -n 's/^shlibs:Depends=//p')"
depends="$shlibs, qt6-qpa-plugins, libqt6sql6-sqlite, libqt6sql6-psql, qt6-translations-l10n, fonts-noto-cjk, fonts-dejavu-core"
mkdir -p "$pkg/DEBIAN"
(cd "$pkg" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$pkg/DEBIAN/md5sums"
size="$(du -k -s --exclude=DEBIAN "$pkg" | cut -f1)"
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@SIZE@/$size/" -e "s/@DEPENDS@/$depends/" \
  "$root/packaging/control.in" > "$pkg/DEBIAN/control"
chmod 0644 "$pkg/DEBIAN/control" "$pkg/DEBIAN/md5sums"

mkdir -p "$out"
deb="$out/tushu_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$pkg" "$deb" >/dev/null

# lintian: warnings are reported, an error fails the package.
report="$(lintian --no-cfg --fail-on none "$deb" 2>&1 || true)"
[ -n "$report" ] && echo "$report"
if echo "$report" | grep -q '^E: '; then
  echo "package: lintian reports errors" >&2
  exit 1
fi
echo "$deb"
