#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Talvex-Entwickler
# SPDX-License-Identifier: GPL-3.0-or-later
#
# What the desktop entry and the metainfo say beyond their validators' rules:
# every text a listing shows is English with a German translation that is
# not a copy of it, and no German line repeats its original; the metainfo
# says the interface is German and keeps the version record, its empty
# fields too; the dark branding colour sets the icon off; and the entry's
# single-window key is the one the release's desktop-file-validate knows.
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

# No [de] line says what its untranslated line says: a German reader sees
# the untranslated one then.
while IFS= read -r line; do
  key=${line%%\[de\]=*} value=${line#*\[de\]=}
  [[ "$(sed -n "s/^$key=//p" "$desktop")" != "$value" ]] || fail "desktop entry: ${key}[de] repeats $key ($value)"
done < <(grep '^[A-Za-z-]*\[de\]=' "$desktop")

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

# The record's fields that stay empty are there all the same, each once.
for key in InternalName LegalTrademarks OriginalFilename Comments; do
  [[ "$(xpath "count(/component/custom/value[@key='$key'])")" == 1 ]] || fail "metainfo: no single $key in the version record"
  [[ -z "$(xpath "string(/component/custom/value[@key='$key'])")" ]] || fail "metainfo: $key is not empty"
done

# The dark scheme's branding colour sets the icon off: its contrast with the
# icon's outermost ring, the colour that meets it, is at least 1.5 (WCAG's
# ratio of relative luminances), and white text on it reads (at least 4.5).
# The icon is the drawing beside the metainfo's source.
luminance() {
  local hex=${1#\#}
  awk -v r=$((16#${hex:0:2})) -v g=$((16#${hex:2:2})) -v b=$((16#${hex:4:2})) '
    function lin(c) { c /= 255; return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ^ 2.4 }
    BEGIN { printf "%.5f\n", 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b) }'
}
contrast() { awk -v a="$1" -v b="$2" 'BEGIN { if (a < b) { t = a; a = b; b = t }; printf "%.2f\n", (a + 0.05) / (b + 0.05) }'; }
svg=$(dirname "$0")/../../resources/talvex.svg
rim=$(sed -n 's/.*<circle [^>]*fill="\(#[0-9A-Fa-f]\{6\}\)".*/\1/p' "$svg" | head -1)
dark=$(xpath "string(/component/branding/color[@type='primary'][@scheme_preference='dark'])")
[[ "$dark" =~ ^#[0-9A-Fa-f]{6}$ && -n "$rim" ]] || fail "metainfo: dark branding colour '$dark', icon rim '$rim'"
if [[ -n "$rim" && "$dark" =~ ^#[0-9A-Fa-f]{6}$ ]]; then
  against_rim=$(contrast "$(luminance "$dark")" "$(luminance "$rim")")
  against_white=$(contrast "$(luminance "$dark")" 1)
  awk -v c="$against_rim" 'BEGIN { exit !(c >= 1.5) }' \
    || fail "metainfo: the dark branding colour $dark has contrast $against_rim with the icon's rim $rim"
  awk -v c="$against_white" 'BEGIN { exit !(c >= 4.5) }' \
    || fail "metainfo: white text on the dark branding colour $dark has contrast $against_white"
  echo "dark branding colour $dark: contrast $against_rim with the icon's rim $rim, $against_white with white"
fi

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
