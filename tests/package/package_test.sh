#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Talvex-Entwickler
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Checks the Debian package that package.build made with dpkg-buildpackage:
# its metadata, its exact contents, the installed desktop entry, metainfo and
# manual page, and that nothing points back into a build tree. The build
# tree's own install rules must work under any prefix too. The real install
# is autopkgtest's (autopkgtest_test.sh).
#   package_test.sh DEB_DIR BUILD_DIR APP_ID VERSION MAKER
set -euo pipefail

deb_dir=$1 build_dir=$2 app_id=$3 version=$4 maker=$5
# shellcheck source=../lib/x_session.sh
source "$(dirname "$0")/../lib/x_session.sh"

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
for path in games/talvex share/applications/$app_id.desktop share/man/man6/talvex.6 \
            share/icons/hicolor/{32x32,48x48,64x64,128x128}/apps/$app_id.png \
            share/icons/hicolor/scalable/apps/$app_id.svg share/metainfo/$app_id.metainfo.xml; do
  [[ -f "$work/prefix/$path" ]] || fail "cmake --install lacks $path"
done
# The entry installed under that prefix starts the program installed there,
# whatever prefix the build tree was configured with.
for key in TryExec Exec; do
  line=$(grep "^$key=" "$work/prefix/share/applications/$app_id.desktop") || fail "the installed entry has no $key"
  [[ "$line" == "$key=$work/prefix/games/talvex" ]] || fail "installed under $work/prefix, the entry says $line"
done

# The version names the release the package was built on: ~deb12, ~deb13,
# and ~deb14 on Debian 14, whose os-release has no VERSION_ID while it is in
# testing, only its codename.
release=$(. /etc/os-release && version_id=${VERSION_ID:-} && echo "${version_id%%.*}")
if [[ -z "$release" ]]; then
  case "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" in
    forky) release=14 ;;
  esac
fi
package_version=$version${release:+~deb$release}
deb=$deb_dir/talvex_${package_version}_$(dpkg --print-architecture).deb
[[ -f "$deb" ]] || fail "no $(basename "$deb") in $deb_dir: $(cd "$deb_dir" && echo *.deb)"

dpkg-deb --info "$deb"
field() { dpkg-deb --field "$deb" "$1"; }
[[ "$(field Package)" == talvex ]] || fail "Package: $(field Package)"
[[ "$(field Version)" == "$package_version" ]] || fail "Version: $(field Version)"
[[ "$(field Section)" == games ]] || fail "Section: $(field Section)"
[[ "$(field Maintainer)" == "$maker <"* ]] || fail "Maintainer: $(field Maintainer)"
for dependency in libqt6widgets6 libqt6gui6 libqt6core6 libc6 libstdc++6 qt6-qpa-plugins qt6-wayland \
                  libcanberra0; do
  grep -q "$dependency" <<<"$(field Depends)" || fail "Depends lacks $dependency"
done
grep -q libcanberra-pulse <<<"$(field Recommends)" || fail "Recommends lacks libcanberra-pulse"
# An English description, which Debian's translators translate; it says
# that the game itself speaks German.
grep -q 'working memory' <<<"$(field Description)" || fail "no English description"
if grep -q '[äöüÄÖÜß]' <<<"$(field Description)"; then fail "German in the description"; fi
grep -q 'texts are in German' <<<"$(field Description)" || fail "the description does not say the texts are German"
# The program embeds the Tahoma face of the fonts-wine it was built with.
built_using=$(dpkg-query -W -f='${source:Package} (= ${source:Version})' fonts-wine)
[[ "$(field Built-Using)" == "$built_using" ]] || fail "Built-Using: '$(field Built-Using)', not '$built_using'"

expected_files="./usr/games/talvex
./usr/share/applications/$app_id.desktop
./usr/share/doc/talvex/changelog.gz
./usr/share/doc/talvex/copyright
./usr/share/icons/hicolor/128x128/apps/$app_id.png
./usr/share/icons/hicolor/32x32/apps/$app_id.png
./usr/share/icons/hicolor/48x48/apps/$app_id.png
./usr/share/icons/hicolor/64x64/apps/$app_id.png
./usr/share/icons/hicolor/scalable/apps/$app_id.svg
./usr/share/man/man6/talvex.6.gz
./usr/share/metainfo/$app_id.metainfo.xml"
files=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
[[ "$files" == "$expected_files" ]] || fail "contents differ:"$'\n'"$files"

root="$work/root"
dpkg -x "$deb" "$root"
desktop=$root/usr/share/applications/$app_id.desktop
desktop-file-validate "$desktop"
for key in TryExec Exec; do
  line=$(grep "^$key=" "$desktop") || fail "desktop entry: no $key"
  [[ "$line" == "$key=/usr/games/talvex" ]] || fail "desktop entry: $line"
done
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" >/dev/null
# The package's desktop entry and metainfo are those the metadata tests
# checked in the build tree, but for the program's path.
diff <(grep -Ev '^(Try)?Exec=' "$desktop") <(grep -Ev '^(Try)?Exec=' "$build_dir/$app_id.desktop") \
  || fail "the package's desktop entry differs from the build tree's"
cmp "$root/usr/share/metainfo/$app_id.metainfo.xml" "$build_dir/$app_id.metainfo.xml" \
  || fail "the package's metainfo differs from the build tree's"
grep -q '<project_license>GPL-3.0-or-later</project_license>' \
  "$root/usr/share/metainfo/$app_id.metainfo.xml" || fail "metainfo names another licence"
grep -q 'License: GPL-3.0-or-later' "$root/usr/share/doc/talvex/copyright" || fail "copyright: no GPL"
# The embedded face's licence, with its notice, in the header's comment: no
# file of the source carries it.
copyright_text=$(tr -s ' \n' '  ' <"$root/usr/share/doc/talvex/copyright")
for words in 'License: LGPL-2.1-or-later' 'GNU Lesser General Public License as published by the Free Software Foundation' \
             '/usr/share/common-licenses/LGPL-2.1'; do
  [[ "$copyright_text" == *"$words"* ]] || fail "copyright: the embedded face's licence lacks '$words'"
done

# The drawing is known as an SVG by its first 256 bytes, where
# shared-mime-info looks for "<svg": GdkPixbuf, and so appstreamcli compose
# on Debian 13, reads it only then.
svg=$root/usr/share/icons/hicolor/scalable/apps/$app_id.svg
head -c 256 "$svg" | grep -q '<svg' || fail "the scalable icon's svg element starts past its first 256 bytes"
rsvg_loader=$(find /usr/lib -path '*/gdk-pixbuf-2.0/*/loaders/*svg*' | head -1)
[[ -n "$rsvg_loader" ]] || fail "no GdkPixbuf SVG loader (librsvg2-common) for appstreamcli compose"

# A software centre's catalogue takes the component, with its icon in the
# sizes it shows (appstreamcli compose drops a component without one).
appstreamcli compose --no-net --print-report=full --origin talvex --result-root "$work/catalog" "$root" \
  >"$work/compose.log" 2>&1 || { cat "$work/compose.log"; fail "appstreamcli compose failed"; }
grep -qE '^ *[EW]: ' "$work/compose.log" && { cat "$work/compose.log"; fail "appstreamcli compose complains"; }
catalog=$(zcat "$work/catalog/usr/share/swcatalog/xml/talvex.xml.gz")
grep -q "<id>$app_id</id>" <<<"$catalog" || fail "the composed catalogue lacks $app_id"
for size in 48 64 128; do
  grep -q "<icon type=\"cached\" width=\"$size\" height=\"$size\">" <<<"$catalog" \
    || fail "the composed catalogue has no ${size}x$size icon"
  [[ "$(identify -format '%wx%h' "$root/usr/share/icons/hicolor/${size}x$size/apps/$app_id.png")" == "${size}x$size" ]] \
    || fail "the ${size}x$size icon has another size"
done

# The manual page renders without a warning and names the version.
man_warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man6/talvex.6.gz" 2>&1 >"$work/man.txt")
[[ -z "$man_warnings" ]] || fail "man warns: $man_warnings"
grep -q "Talvex $version" "$work/man.txt" || fail "manual page lacks the version $version"
grep -q "texts are German" <<<"$(tr -s ' \n' '  ' <"$work/man.txt")" \
  || fail "the manual page does not say that the window's texts are German"

binary=$root/usr/games/talvex
file "$binary" | grep -q stripped || fail "binary not stripped"
if readelf -d "$binary" | grep -qE 'R(UN)?PATH'; then fail "binary carries an rpath"; fi
for tree in "$(cd "$build_dir" && pwd)" "$(cd "$deb_dir" && pwd)/src"; do
  if grep -qF "$tree" "$binary"; then fail "binary names the build tree $tree"; fi
done
echo "package contents and metadata: ok (installed size $(field Installed-Size) KiB)"

