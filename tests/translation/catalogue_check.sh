#!/usr/bin/env bash
# Every text marked in the sources of po/POTFILES (Tr(), N_(), and translatable="yes" in a layout) has a translation in each catalogue, and no
# catalogue keeps a text the sources no longer have.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mapfile -t sources < <(grep -v '^#' "$top/po/POTFILES" | grep . | grep -v '\.ui$')
mapfile -t layouts < <(grep -v '^#' "$top/po/POTFILES" | grep '\.ui$')
(cd "$top" && xgettext --language=C++ --from-code=UTF-8 --keyword=Tr --keyword=TrN:1,2 --keyword=N_ \
  --output="$tmp/poromeki.pot" "${sources[@]}")
# The GtkBuilder layouts' translatable texts.
[ ${#layouts[@]} -eq 0 ] || (cd "$top" && xgettext --from-code=UTF-8 --join-existing \
  --output="$tmp/poromeki.pot" "${layouts[@]}")
status=0
for language in $(grep -v '^#' "$top/po/LINGUAS"); do
  po=$top/po/$language.po
  msgcmp "$po" "$tmp/poromeki.pot" || { echo "$language.po lacks texts of the sources" >&2; status=1; }
  # Every entry translated and none obsolete or fuzzy.
  stats=$(LC_ALL=C msgfmt --statistics -o /dev/null "$po" 2>&1)
  [[ $stats =~ ^[0-9]+\ translated\ messages?\.$ ]] || { echo "$language.po: $stats" >&2; status=1; }
  msgcmp --use-untranslated "$tmp/poromeki.pot" "$po" ||
    { echo "$language.po keeps texts the sources no longer have" >&2; status=1; }
done
[ "$status" -eq 0 ] && echo PASS
exit "$status"
