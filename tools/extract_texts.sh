#!/bin/sh
# Writes the template of the program's translatable texts (the msgids of
# qvxcwin/res/lang/*/logger.po) to $1, from the sources under $2 (the
# checkout; default: this script's). Every literal of the string table and
# the menus is a text; elsewhere the texts are those given to Tr(), or
# marked N_() where a table keeps them for a later Tr().
# To bring a catalogue in step: msgmerge --update --no-wrap --backup=none \
#   qvxcwin/res/lang/en/logger.po logger.pot
set -eu
out=$1
root=${2:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
find qvxcwin/res -maxdepth 1 \( -name 'strings_*.cpp' -o -name Menus.cpp \) | LC_ALL=C sort >"$tmp/tables"
find qvxcwin \( -name tests -o -name testing -o -name fuzz \) -prune -o \( -name '*.cpp' -o -name '*.h' \) -print |
    LC_ALL=C sort | grep -v -x -F -f "$tmp/tables" >"$tmp/code"
common="--from-code=UTF-8 --language=C++ --no-wrap --add-location=file --package-name=logger"
xgettext $common --extract-all -f "$tmp/tables" -o "$tmp/tables.pot"
xgettext $common --keyword --keyword=Tr --keyword=N_ --keyword=BoldHeading:2 -f "$tmp/code" -o "$tmp/code.pot"
msgcat --no-wrap --use-first "$tmp/tables.pot" "$tmp/code.pot" -o "$out"
