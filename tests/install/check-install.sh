#!/usr/bin/env bash
# Installs BUILD_DIR into a temporary prefix and checks what desktops,
# software centres, man and bash find there; reports every failed check.
# Usage: check-install.sh BUILD_DIR, with APPLICATION_ID, VERSION, BINDIR,
# DATADIR and MANDIR from the build settings in the environment.
set -euo pipefail
build=$1
id=$APPLICATION_ID
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" > /dev/null
cd "$prefix"
bin=$BINDIR share=$DATADIR
desktop=$share/applications/$id.desktop
metainfo=$share/metainfo/$id.metainfo.xml
completion=$share/bash-completion/completions/vexelto-cli

# The layout: where desktops, software centres, man and bash look.
for f in "$bin/vexelto" "$bin/vexelto-cli"; do
  [ -x "$f" ] || fail "$f is missing or not executable"
done
for f in "$desktop" "$metainfo" "$share/icons/hicolor/scalable/apps/$id.svg" \
         "$share/icons/hicolor/256x256/apps/$id.png" "$MANDIR/man1/vexelto.1.gz" \
         "$MANDIR/man1/vexelto-cli.1.gz" "$completion"; do
  [ -f "$f" ] || fail "$f is missing"
done
[ "$failures" -eq 0 ] || exit 1

# PNG signature, then width and height from the header chunk.
[ "$(od -An -tx1 -N8 "$share/icons/hicolor/256x256/apps/$id.png" | tr -d ' ')" = 89504e470d0a1a0a ] ||
  fail "the 256 px icon is no PNG file"
[ "$(od -An -tu1 -j16 -N8 "$share/icons/hicolor/256x256/apps/$id.png" | tr -s ' ')" = " 0 0 1 0 0 0 1 0" ] ||
  fail "the 256 px icon is not 256 x 256 pixels"

desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $metainfo"

# The files point at each other and at what is installed.
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry does not name the icon $id"
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$bin/$exec_program" ] || fail "the desktop entry starts '$exec_program', which is not installed"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $id.desktop"
newest_release=$(grep -o -m1 '<release version="[^"]*"' "$metainfo" | cut -d'"' -f2)
[ "$newest_release" = "$VERSION" ] ||
  fail "the newest release in the metainfo is '$newest_release', the program is $VERSION"

# Manual pages render without warnings and carry their program's own options.
for page in "vexelto --portable" "vexelto-cli --max-memory"; do
  read -r name option <<< "$page"
  text=$(MANWIDTH=80 man --warnings -l "$MANDIR/man1/$name.1.gz" 2> man.err) || fail "man cannot render $name(1)"
  [ ! -s man.err ] || fail "man warns about $name(1): $(cat man.err)"
  grep -q -- "$option" <<< "$text" || fail "$name(1) does not describe $option"
  grep -q "vexelto/locale" <<< "$text" || fail "$name(1) does not name the installed locale folder"
done

# The installed programs run and read their version records.
[ "$("$bin/vexelto-cli" --version)" = "vexelto-cli $VERSION" ] || fail "vexelto-cli --version"
gui_version=$("$bin/vexelto" --version | head -n1) # the file version: four numbers
[ "$gui_version" = "vexelto $VERSION" ] || [ "$gui_version" = "vexelto $VERSION.0" ] ||
  fail "vexelto --version says '$gui_version'"

# A catalogue in PREFIX/share/vexelto/locale adds a language to the installed program.
mkdir -p "$share/vexelto/locale/fr/LC_MESSAGES" empty config
printf '%s\n' 'msgid ""' 'msgstr "Content-Type: text/plain; charset=UTF-8\n"' '' \
              'msgid "No matching images found!"' 'msgstr "Aucune image ne correspond !"' > default.po
msgfmt -o "$share/vexelto/locale/fr/LC_MESSAGES/default.mo" default.po
said=$(HOME=$prefix XDG_CONFIG_HOME=$prefix/config "$bin/vexelto-cli" --lang fr empty 2>&1) || true
grep -q "Aucune image ne correspond" <<< "$said" ||
  fail "vexelto-cli does not read $share/vexelto/locale; it said: $said"

# Bash completion: every long option of --help, and the values of the fixed-value options.
complete_words() { # the words typed so far, the last one being completed
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _vexelto_cli
           printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@" | sort | xargs
}
options=$("$bin/vexelto-cli" --help | grep -o -- '--[a-z][a-z-]*' | sort -u | xargs)
while IFS='|' read -r words expected; do
  read -ra typed <<< "$words"
  [[ $words == *" " ]] && typed+=("")
  got=$(complete_words "${typed[@]}")
  [ "$got" = "$expected" ] || fail "completing '$words' offers '$got', expected '$expected'"
done <<EOT
vexelto-cli --|$options
vexelto-cli -d |1 16 24 32 4 8
vexelto-cli --dither = |fs none
vexelto-cli -d 16 --format |rgb555 rgb565
vexelto-cli --alpha k|keep
vexelto-cli --dep|--depth
EOT

[ "$failures" -eq 0 ] && echo "install layout: all checks passed"
[ "$failures" -eq 0 ]
