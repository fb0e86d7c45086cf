#!/usr/bin/env bash
# Builds the Debian package from a finished build tree and checks it: its
# metadata, its exact contents, the installed desktop entry and metainfo, and
# that nothing points back into the build tree. As root on a disposable
# machine (CI=true) it also installs the package for real, starts the
# installed program in Xvfb, checks its title and removes the package again.
#   package_test.sh BUILD_DIR APP_ID PACKAGE_VERSION MAKER
set -euo pipefail

build_dir=$1 app_id=$2 version=$3 maker=$4
# shellcheck source=../../scripts/lib/x_session.sh
source "$(dirname "$0")/../../scripts/lib/x_session.sh"

# The install rules work under any prefix.
cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
for path in bin/talvex share/applications/$app_id.desktop \
            share/icons/hicolor/32x32/apps/$app_id.png share/metainfo/$app_id.metainfo.xml; do
  [[ -f "$work/prefix/$path" ]] || fail "cmake --install lacks $path"
done

(cd "$build_dir" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) \
  || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/out/talvex_*.deb)
[[ "$(basename "$deb")" == "talvex_${version}_$(dpkg --print-architecture).deb" ]] \
  || fail "package file $(basename "$deb")"

info=$(dpkg-deb --info "$deb")
echo "$info"
field() { dpkg-deb --field "$deb" "$1"; }
[[ "$(field Package)" == talvex ]] || fail "Package: $(field Package)"
[[ "$(field Version)" == "$version" ]] || fail "Version: $(field Version)"
[[ "$(field Section)" == games ]] || fail "Section: $(field Section)"
[[ "$(field Maintainer)" == "$maker <"* ]] || fail "Maintainer: $(field Maintainer)"
for dependency in libqt6widgets6 libqt6gui6 libqt6core6 libc6 libstdc++6 qt6-qpa-plugins qt6-wayland \
                  libcanberra0; do
  grep -q "$dependency" <<<"$(field Depends)" || fail "Depends lacks $dependency"
done
grep -q libcanberra-pulse <<<"$(field Recommends)" || fail "Recommends lacks libcanberra-pulse"
grep -q 'Arbeitsgedächtnis' <<<"$(field Description)" || fail "no German description"
grep -q 'working memory' <<<"$(field Description)" || fail "no English description"

expected_files="./usr/bin/talvex
./usr/share/applications/$app_id.desktop
./usr/share/icons/hicolor/32x32/apps/$app_id.png
./usr/share/metainfo/$app_id.metainfo.xml"
files=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
[[ "$files" == "$expected_files" ]] || fail "contents differ:"$'\n'"$files"

root="$work/root"
dpkg -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" >/dev/null
file "$root/usr/bin/talvex" | grep -q stripped || fail "binary not stripped"
if readelf -d "$root/usr/bin/talvex" | grep -qE 'R(UN)?PATH'; then fail "binary carries an rpath"; fi
if grep -qF "$(cd "$build_dir" && pwd)" "$root/usr/bin/talvex"; then
  fail "binary names the build tree"
fi
echo "package contents and metadata: ok (installed size $(field Installed-Size) KiB)"

if [[ "${CI:-}" != true ]]; then
  echo "not a disposable machine: skipping the real install"
  exit 0
fi
# In CI the real install must run: a CI without root is a broken CI.
[[ "$(id -u)" -eq 0 ]] || fail "CI=true but not root: the real install cannot run"
remove_package() { DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq talvex >/dev/null 2>&1; }
# A run cut short earlier may have left the package behind.
if dpkg-query -W talvex >/dev/null 2>&1; then remove_package; fi
installed_here=yes
on_exit '[[ $installed_here == yes ]] && remove_package'
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1 \
  || { cat "$work/apt.log"; fail "apt-get install failed"; }
installed=$(dpkg -L talvex)

start_xvfb
start_program 5 /usr/bin/talvex
[[ "$(window_title)" == "Talvex (Dual-2-Back)" ]] || fail "title: $(window_title)"
kill "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=''

remove_package
installed_here=no
while read -r path; do
  [[ -f "$path" ]] && fail "left behind: $path"
done <<<"$installed"
echo "installed, started with title \"Talvex (Dual-2-Back)\", removed: ok"
