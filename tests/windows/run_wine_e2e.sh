#!/usr/bin/env bash
# End-to-end test of the Windows packages under Wine, on a real X server
# (Xvfb, openbox), driven by real key and mouse events from xdotool:
#
#   run_wine_e2e.sh <Kivora-…-windows-x64.zip> <Kivora-…-setup.exe> <Linux kivora> [folder for screenshots]
#
# 1. The unzipped kivora.exe: its window with the Japanese texts, a draw
#    typed, the window closed with はい; kvr.dat and kvr.ini beside the
#    program byte for byte what the Linux program writes for the same input
#    (CR LF), and the window's picture laid out as the Linux window's.
# 2. A second start on the same folder ends at once and touches nothing.
# 3. A program folder that cannot be written: the files go to the user's
#    %APPDATA%\Kivora.
# 4. The installer, silently (/S): the program in Program Files with its
#    Start-menu entry, started from there; the uninstaller, silently: every
#    installed file gone, the user's kvr.dat and kvr.ini (beside the program
#    and in %APPDATA%) still there as they were.
#
# The Wine prefix is made afresh in a scratch folder; the zip ships no fonts,
# so the IPA fonts are copied into the prefix's Fonts folder (Windows has the
# fonts the window names). KIVORA_TEST_DISPLAY=:N runs the X server on N.
set -euo pipefail

zip=$(realpath "${1:?usage: run_wine_e2e.sh <zip> <setup.exe> <Linux kivora> [shots]}")
setup=$(realpath "${2:?usage: run_wine_e2e.sh <zip> <setup.exe> <Linux kivora> [shots]}")
linux_program=$(realpath "${3:?usage: run_wine_e2e.sh <zip> <setup.exe> <Linux kivora> [shots]}")
shots=${4:-$PWD/wine_e2e_shots}

missing=()
for tool in wine wineserver wineboot Xvfb openbox xdotool xwininfo xprop import convert compare unzip timeout; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]})); then
  echo "SKIP: not installed: ${missing[*]}."
  echo "      scripts/windows-e2e installs them (scripts/deps wine wine64 unzip)."
  exit 77
fi
fonts=(/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf /usr/share/fonts/opentype/ipafont-mincho/ipam.ttf)
for f in "$zip" "$setup" "$linux_program" "${fonts[@]}"; do
  [ -f "$f" ] || { echo "FAIL: no $f" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kivora-wine-e2e.XXXXXX")
mkdir -p "$shots" "$work/tmp" "$work/runtime"
chmod 700 "$work/runtime"
rm -f "$shots"/*.png

export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
pids=()
source "$(dirname "$0")/../e2e/x11_lib.sh"

ro_mount=""
cleanup() {
  wineserver -k 2>/dev/null || true
  stop_all
  [ -z "$ro_mount" ] || umount "$ro_mount" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
  echo "FAIL: $*" >&2
  fail_end
}

start_x "${KIVORA_TEST_DISPLAY:-}"
# A Windows program's first start after the last one ended also starts
# Wine's server and services again: seconds, more on a busy machine.
window_timeout=60

log "making the Wine prefix"
wineboot --init >"$work/wineboot.log" 2>&1
wineserver -w
fonts_dir=$WINEPREFIX/drive_c/windows/Fonts
[ -d "$fonts_dir" ] || fail "wineboot made no $fonts_dir"
cp "${fonts[@]}" "$fonts_dir/"
appdata=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Roaming | grep -v /Public/ | head -n 1)
[ -d "$appdata" ] || fail "the prefix has no user AppData\\Roaming folder"
log "Wine prefix ready; the user's AppData is ${appdata#"$WINEPREFIX"/}"

# start_exe <folder> <exe>: starts a Windows program from its folder; sets app_pid.
start_exe() {
  (cd "$1" && exec wine "$2") </dev/null >>"$work/wine.log" 2>&1 &
  app_pid=$!
  pids+=("$app_pid")
  app_class='^kivora\.exe$'
}
start_linux() {
  (cd "$1" && exec env QT_QPA_PLATFORM=xcb TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/runtime" ./kivora) \
    </dev/null >>"$work/kivora.log" 2>&1 &
  app_pid=$!
  pids+=("$app_pid")
  app_class='^kivora$'
}

draw="05 12 33 41 07 19"

# The question's buttons read はい(Y), いいえ(N), キャンセル only when Qt found
# its Japanese texts through qt.conf; else Yes, No, Cancel. Measured in the
# bottom 30 pixel rows of the question (the button row, frames included):
# 350 dark pixels with the Japanese labels, 204 and 248 with the English
# ones (the zip without translations\).
japanese_buttons() {
  local info x y w h ink
  info=$(xwininfo -id "$box")
  x=$(awk '/Absolute upper-left X/ { print $4 }' <<<"$info")
  y=$(awk '/Absolute upper-left Y/ { print $4 }' <<<"$info")
  w=$(awk '$1 == "Width:" { print $2 }' <<<"$info")
  h=$(awk '$1 == "Height:" { print $2 }' <<<"$info")
  import -window root -crop "${w}x30+$x+$((y + h - 30))" +repage -depth 8 "$work/buttons.png"
  ink=$(convert "$work/buttons.png" -colorspace gray -threshold 50% -negate -format '%[fx:round(mean*w*h)]' info:)
  log "the question's button row has $ink dark pixels"
  ((ink > 300)) || fail "the question's buttons are not labelled in Japanese ($ink dark pixels, not over 300): no qtbase_ja.qm?"
}

# A draw typed and saved with はい; leaves the client-area picture after the
# add in $work/<name>.png.
add_and_save() { # name
  find_main
  wait_chart "$1: empty history at start"
  shot "$1_start"
  type_draw "$draw"
  wait_chart "$1: the draw added with Enter" "$draw"
  grab
  cp "$work/grab.png" "$work/$1.png"
  shot "$1_added"
  close_saving "$1_question"
}

# =====================================================================
# 1. The Linux program, then the unzipped kivora.exe, with the same input.
# =====================================================================
log "scenario 1: the same draw typed into the Linux program and into kivora.exe"
mkdir "$work/linux"
cp "$linux_program" "$work/linux/kivora"
start_linux "$work/linux"
add_and_save linux
linux_frame="$fx,$fy"

unzip -q "$zip" -d "$work/zip"
portable=$(ls -d "$work"/zip/Kivora-*-windows-x64)
[ -f "$portable/kivora.exe" ] || fail "the zip has no Kivora-…-windows-x64/kivora.exe"
start_exe "$portable" kivora.exe
on_question=japanese_buttons
add_and_save wine
on_question=
wineserver -w
log "Linux frame at $linux_frame, Wine frame at $fx,$fy"

expect_file "$portable/kvr.dat" "$(sorted_draw "$draw")\r\n" "kivora.exe"
cmp -s "$portable/kvr.dat" "$work/linux/kvr.dat" || fail "kivora.exe's kvr.dat differs from the Linux program's"
# kvr.ini: the same bytes but for the window's position, which each platform
# takes from its own frame (Windows' frame metrics, not the X window
# manager's); scenario 2 checks that the position brings the window back.
[ -f "$portable/kvr.ini" ] || fail "kivora.exe wrote no kvr.ini beside itself"
unplaced() { sed 's/^0,[0-9.-]*,[0-9.-]*,/0,LEFT,TOP,/' "$1" | od -c; }
[ "$(unplaced "$portable/kvr.ini")" = "$(unplaced "$work/linux/kvr.ini")" ] ||
  fail "kivora.exe's kvr.ini is not the Linux program's: $(od -c "$portable/kvr.ini" | head -n 3) against $(od -c "$work/linux/kvr.ini" | head -n 3)"
log "kvr.dat beside kivora.exe is the Linux program's, byte for byte; kvr.ini too but for the position:" \
  "$(head -c 40 "$portable/kvr.ini" | tr -d '\r\n') against $(head -c 40 "$work/linux/kvr.ini" | tr -d '\r\n')"
saved_client="$ox,$oy"

# The layout: the same window after the same input, pixel by pixel. Text is
# drawn by another font engine (GDI against FreeType through fontconfig)
# and the Windows style draws the default button with a blue frame, so
# both pictures are blurred by a pixel first and only pixels that differ by
# over 25% count: measured, the two windows differ in 0.5% of their pixels
# then, the Wine window moved by one pixel in 1.5%, by two in 6%. Over 1%
# fails. The chart's bars were already found where they belong.
for os in linux wine; do convert "$work/$os.png" -blur 0x1 "$work/$os-blurred.png"; done
differ=$(compare -metric AE -fuzz 25% "$work/linux-blurred.png" "$work/wine-blurred.png" "$work/difference.png" 2>&1 || true)
cp "$work/linux.png" "$shots/layout_linux.png"
cp "$work/wine.png" "$shots/layout_wine.png"
cp "$work/difference.png" "$shots/layout_difference.png" 2>/dev/null || true
share=$(awk -v d="$differ" 'BEGIN { printf "%.4f", d / (716 * 418) }')
log "layout: $differ of 716x418 pixels differ (share $share)"
awk -v s="$share" 'BEGIN { exit !(s <= 0.01) }' || fail "the Wine window differs from the Linux window in $share of its pixels (over 0.01)"

# =====================================================================
# 2. A second start on the same folder ends at once, touching nothing.
# =====================================================================
log "scenario 2: a second start"
start_exe "$portable" kivora.exe
first_pid=$app_pid
find_main
[ "$ox,$oy" = "$saved_client" ] || fail "the saved position put the window at $ox,$oy, not at $saved_client where it was closed"
# The folder's own time changes: the start's probe of whether the folder can
# be written makes and removes a file, which on Linux has no name (O_TMPFILE).
files_listing() { folder_listing "$1" | grep -v '^\. '; }
before=$(files_listing "$portable")
t0=$(now_ms)
rc=0
(cd "$portable" && exec timeout 20 wine kivora.exe) </dev/null >>"$work/wine.log" 2>&1 || rc=$?
second_ms=$(($(now_ms) - t0))
log "second start ended with status $rc after $second_ms ms"
[ "$rc" = 0 ] || fail "the second start ended with status $rc"
((second_ms < 5000)) || fail "the second start took $second_ms ms to end"
kill -0 "$first_pid" 2>/dev/null || fail "the first kivora.exe ended when the second started"
[ "$(program_windows | wc -l)" = 1 ] || fail "the second start left a window"
after=$(files_listing "$portable")
[ "$after" = "$before" ] || fail "the second start changed the folder: $(diff <(echo "$before") <(echo "$after") | grep '^[<>]' | paste -sd' ')"
close_unchanged
wineserver -w

# =====================================================================
# 3. A program folder that cannot be written: the files go to AppData.
# =====================================================================
log "scenario 3: a read-only program folder"
readonly_dir=$work/readonly
unzip -q "$zip" -d "$work/ro-src"
ro_src=$(ls -d "$work"/ro-src/Kivora-*-windows-x64)
mkdir "$readonly_dir"
if [ "$(id -u)" -eq 0 ]; then
  # root writes into any folder whatever its mode: a read-only bind mount
  # is a folder that nobody can write.
  mount --bind "$ro_src" "$readonly_dir" && ro_mount=$readonly_dir && mount -o remount,ro,bind "$readonly_dir" ||
    fail "cannot make a read-only bind mount (needs root with mount rights)"
else
  rmdir "$readonly_dir"
  readonly_dir=$ro_src
  chmod -R a-w "$readonly_dir"
fi
touch "$readonly_dir/probe" 2>/dev/null && fail "the read-only folder can be written"
rm -rf "$appdata/Kivora"
start_exe "$readonly_dir" kivora.exe
find_main
wait_chart "read-only folder: empty history at start"
type_draw "$draw"
wait_chart "read-only folder: the draw added" "$draw"
close_saving readonly_question
wineserver -w
for f in kvr.dat kvr.ini; do
  [ -f "$appdata/Kivora/$f" ] || fail "with a read-only program folder, no $f in %APPDATA%\\Kivora"
done
cmp -s "$appdata/Kivora/kvr.dat" "$work/linux/kvr.dat" || fail "%APPDATA%\\Kivora\\kvr.dat is not the Linux program's"
[ -z "$(find "$readonly_dir" -name 'kvr.*')" ] || fail "files appeared in the read-only folder"
log "the files went to %APPDATA%\\Kivora"

# =====================================================================
# 4. The installer and the uninstaller, silently.
# =====================================================================
log "scenario 4: install, run, uninstall"
# The installer ends before its last writes are through; wineserver -w
# waits for every Windows process of the prefix.
wine "$setup" /S </dev/null >>"$work/wine.log" 2>&1 || fail "the installer ended with status $?"
wineserver -w
installed=$WINEPREFIX/drive_c/Program\ Files/Kivora
# Every file of the zip, the Japanese-named read-me among them, and the uninstaller.
while IFS= read -r f; do
  [ -f "$installed/$f" ] || fail "the installer put no ${f#./} in C:\\Program Files\\Kivora"
done < <(cd "$portable" && find . -type f ! -name 'kvr.*' ! -name '.kvr*'; echo ./Uninstall.exe)
menu_link=$(find "$WINEPREFIX/drive_c" -path '*Start Menu/Programs/Kivora/Kivora.lnk' | head -n 1)
[ -n "$menu_link" ] || fail "the installer made no Start-menu entry Kivora\\Kivora.lnk"
link_text=$(strings -a "$menu_link")
grep -qxF 'C:\Program Files\Kivora\kivora.exe' <<<"$link_text" ||
  fail "the Start-menu entry does not start C:\\Program Files\\Kivora\\kivora.exe: $(paste -sd' ' <<<"$link_text")"
log "installed into C:\\Program Files\\Kivora; Start menu: ${menu_link#"$WINEPREFIX"/drive_c/}"

start_exe "$installed" 'C:\Program Files\Kivora\kivora.exe'
find_main
wait_chart "installed program: empty history at start"
type_draw "$draw"
wait_chart "installed program: the draw added" "$draw"
close_saving installed_question
wineserver -w
# Wine's user may write Program Files, so the files are beside the program.
data_dir=$installed
[ -f "$data_dir/kvr.dat" ] || data_dir=$appdata/Kivora
cmp -s "$data_dir/kvr.dat" "$work/linux/kvr.dat" || fail "the installed program's kvr.dat is not the Linux program's"
log "the installed program saved into ${data_dir#"$WINEPREFIX"/drive_c/}"
kept=$(cd "$installed" && md5sum kvr.* 2>/dev/null || true)
kept_appdata=$(cd "$appdata/Kivora" && md5sum kvr.*)

wine "$installed/Uninstall.exe" /S </dev/null >>"$work/wine.log" 2>&1 || fail "the uninstaller ended with status $?"
wineserver -w
left=$(cd "$installed" 2>/dev/null && find . ! -name . | sort | paste -sd' ')
if [ "$data_dir" = "$installed" ]; then
  [ "$left" = "./kvr.dat ./kvr.ini" ] || fail "the uninstaller left $left in C:\\Program Files\\Kivora, not just kvr.dat and kvr.ini"
else
  [ -z "$left" ] || fail "the uninstaller left $left in C:\\Program Files\\Kivora"
fi
[ ! -e "$menu_link" ] || fail "the uninstaller left the Start-menu entry"
[ "$(cd "$installed" 2>/dev/null && md5sum kvr.* 2>/dev/null || true)" = "$kept" ] ||
  fail "the uninstaller changed the draws beside the program"
[ "$(cd "$appdata/Kivora" && md5sum kvr.*)" = "$kept_appdata" ] || fail "the uninstaller changed %APPDATA%\\Kivora"
log "uninstalled; left in C:\\Program Files\\Kivora: ${left:-nothing}"

log "all Wine scenarios passed"
