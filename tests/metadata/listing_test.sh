#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Talvex-Entwickler
# SPDX-License-Identifier: GPL-3.0-or-later
#
# What the desktop entry and the metainfo say beyond their validators' rules:
# every text a listing shows is English with a German translation that is
# not a copy of it; the metainfo says the interface is German and keeps the
# version record; and the entry's single-window key is the one the release's
# desktop-file-validate knows.
#   listing_test.sh DESKTOP_ENTRY METAINFO VERSION PRODUCT_VERSION DESCRIPTION MAKER
set -euo pipefail
desktop=$1 metainfo=$2 version=$3 product_version=$4 description=$5 maker=$6
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The desktop entry: each untranslated key has a [de] line of its own words.
for key in GenericName Comment Keywords; do
  english=$(sed -n "s/^$key=//p" "$desktop")
  german=$(sed -n "s/^$key\\[de\\]=//p" "$desktop")
  [[ -n "$english" ]] || fail "desktop entry: no $key"
  [[ -n "$german" ]] || fail "desktop entry: no ${key}[de]"
  [[ "$english" != "$german" ]] || fail "desktop entry: ${key}[de] repeats $key ($english)"
done

# The metainfo: each kind of text comes as often untranslated as in German,
# and each German text, in the same order, is not a copy of its original.
xpath() { xmllint --xpath "$1" "$metainfo" 2>/dev/null || true; }
for element in /component/summary /component/description/p //screenshot/caption \
               //release/description/p //release/description/ul/li; do
  untranslated=$(xpath "count(${element}[not(@xml:lang)])")
  german=$(xpath "count(${element}[@xml:lang='de'])")
  ((untranslated > 0)) || fail "metainfo: no $element"
  [[ "$german" == "$untranslated" ]] || fail "metainfo: $untranslated of $element, $german in German"
  for ((i = 1; i <= untranslated; i++)); do
    text=$(xpath "string((${element}[not(@xml:lang)])[$i])")
    [[ "$(xpath "string((${element}[@xml:lang='de'])[$i])")" != "$text" ]] \
      || fail "metainfo: the German $element repeats \"$text\""
  done
done
[[ "$(xpath "count(//*[@xml:lang='en'])")" == 0 ]] || fail "metainfo: a text tagged as English"
[[ "$(xpath 'string(/component/languages/lang)')" == de ]] || fail "metainfo: the interface's language is not de"

# The version record, in the metainfo's custom block.
while read -r key want; do
  got=$(xpath "string(/component/custom/value[@key='$key'])")
  [[ "$got" == "$want" ]] || fail "metainfo: $key is '$got', not '$want'"
done <<EOR
Language 1031
CodePage 1252
FileVersion $version
ProductVersion $product_version
FileDescription $description
ProductName Talvex
CompanyName $maker
LegalCopyright © $maker
EOR

# Desktop Entry 1.5's SingleMainWindow where the validator knows it, else
# GNOME's key; a validator that knows 1.5 accepts this probe.
probe=$(mktemp --suffix=.desktop)
trap 'rm -f "$probe"' EXIT
printf '[Desktop Entry]\nType=Application\nVersion=1.5\nName=Probe\nExec=true\nSingleMainWindow=true\n' >"$probe"
if desktop-file-validate "$probe" >/dev/null 2>&1; then
  want="Version=1.5 SingleMainWindow=true"
else
  want="Version=1.0 X-GNOME-SingleWindow=true"
fi
got="$(grep '^Version=' "$desktop") $(grep -E '^(SingleMainWindow|X-GNOME-SingleWindow)=' "$desktop")"
[[ "$got" == "$want" ]] || fail "desktop entry: '$got', not '$want'"

((failures == 0)) || exit 1
echo "PASS: English texts with German translations, the interface's language, the version record and '$want'"
