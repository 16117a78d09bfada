#!/usr/bin/env bash
# Installs the build into scratch prefixes and checks what lands there: exactly
# the expected files, icons of the sizes their folders name, metadata that
# validates as installed, and the program stripped or not as the install's
# configuration asks.
#
#   staged_install.sh <cmake> <build folder> <scratch folder> <build's configuration>
set -euo pipefail
cmake=$1 build=$2 scratch=$3 config=$4
id=example.kivora.Kivora
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

# install <prefix> <cmake --install options...>
install_to() {
  local prefix=$1
  shift
  rm -rf "$prefix"
  "$cmake" --install "$build" --prefix "$prefix" "$@" >/dev/null
}

# A developer build's program carries DWARF; a stripped one has neither that
# nor a symbol table (a Release build has no DWARF to begin with).
# The section list is read whole first: grep -q stops reading at the first
# match, and with pipefail readelf's broken pipe would fail the test.
sections() { readelf --section-headers --wide "$1"; }
has_debug_info() { local list; list=$(sections "$1"); grep -q '\.debug_info' <<<"$list"; }
is_stripped() { local list; list=$(sections "$1"); ! grep -qE '\.symtab|\.debug_' <<<"$list"; }

# Width and height from the PNG header (IHDR starts at byte 16, big-endian).
png_size() {
  local -a b
  [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || { echo "not-a-png"; return; }
  read -ra b < <(od -An -tu1 -j16 -N8 "$1")
  echo "$(( (b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3] ))x$(( (b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7] ))"
}

# ---- the layout, as the build's configuration installs it ----
root=$scratch/default
install_to "$root" --config "$config"

expected=(
  "bin/kivora"
  "lib/kivora/local-call.so"
  "lib/kivora/printer.so"
  "share/applications/$id.desktop"
  "share/doc/kivora/LICENSE"
  "share/icons/hicolor/128x128/apps/$id.png"
  "share/icons/hicolor/16x16/apps/$id.png"
  "share/icons/hicolor/256x256/apps/$id.png"
  "share/icons/hicolor/32x32/apps/$id.png"
  "share/icons/hicolor/48x48/apps/$id.png"
  "share/icons/hicolor/64x64/apps/$id.png"
  "share/icons/hicolor/scalable/apps/$id.svg"
  "share/metainfo/$id.metainfo.xml"
)
actual=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
if ! diff <(printf '%s\n' "${expected[@]}" | LC_ALL=C sort) <(echo "$actual") >"$scratch/layout.diff"; then
  fail "installed files differ from the expected layout (- expected, + installed):"
  sed -n '3,$p' "$scratch/layout.diff" >&2
fi

[ -x "$root/bin/kivora" ] || fail "bin/kivora is not executable"
for dir in "$root"/share/icons/hicolor/*x*/; do
  size=$(basename "$dir")
  got=$(png_size "$dir/apps/$id.png")
  [ "$got" = "$size" ] || fail "icon in $size/ is $got"
done
grep -q '<svg' "$root/share/icons/hicolor/scalable/apps/$id.svg" || fail "the scalable icon is not an SVG"

# As installed, the menu entry must find its program and its icon, and the
# metainfo's launchable the entry.
entry=$root/share/applications/$id.desktop
program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
[ -x "$root/bin/$program" ] || fail "Exec=$program is not an installed program"
icon=$(sed -n 's/^Icon=//p' "$entry")
for file in hicolor/48x48/apps/$icon.png hicolor/scalable/apps/$icon.svg; do
  [ -f "$root/share/icons/$file" ] || fail "Icon=$icon: no share/icons/$file"
done
if ! appstreamcli validate-tree --no-net "$root" >"$scratch/tree.log" 2>&1; then
  fail "appstreamcli validate-tree on the installed tree:"
  cat "$scratch/tree.log" >&2
fi

# ---- stripping ----
case $config in
  Release | MinSizeRel)
    for file in bin/kivora lib/kivora/local-call.so lib/kivora/printer.so; do
      is_stripped "$root/$file" || fail "a $config install of $file is not stripped"
    done
    ;;
  *)
    has_debug_info "$root/bin/kivora" || fail "a $config install lost its debug info (only --strip should drop it)"
    install_to "$scratch/strip" --strip
    is_stripped "$scratch/strip/bin/kivora" || fail "--strip did not strip"
    # The same program installed as a Release is stripped without being asked.
    install_to "$scratch/release" --config Release
    is_stripped "$scratch/release/bin/kivora" || fail "a Release install is not stripped"
    ;;
esac

[ $status -eq 0 ] && echo "staged install: layout, icon sizes, metadata and stripping as expected"
exit $status
