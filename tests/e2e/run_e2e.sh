#!/usr/bin/env bash
# End-to-end test of the built program on a real X server (Xvfb, openbox),
# driven by real key and mouse events from xdotool, the way a user drives it.
#
#   run_e2e.sh <built kivora> [folder for screenshots]
#
# Every scenario copies the program into a fresh, empty folder (its two files
# live beside it) and checks what the program leaves there, byte for byte.
# What the window shows is read back from screenshots at fixed client-area
# pixels: the chart's bars, the rows of the history list, the tally box.
# Screenshots are kept in the given folder (default: e2e_shots/ here).
# KIVORA_TEST_DISPLAY=:N runs the X server on that display number.
set -euo pipefail

program=${1:?usage: run_e2e.sh <built kivora> [folder for screenshots]}
shots=${2:-$PWD/e2e_shots}

missing=()
for tool in Xvfb openbox xdotool xwininfo xprop import convert timeout; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]})); then
  # 77: CTest reports the test as skipped (SKIP_RETURN_CODE), not failed.
  echo "SKIP: not installed: ${missing[*]}."
  echo "      scripts/deps installs them (xvfb openbox xdotool x11-utils imagemagick)."
  exit 77
fi
[ -x "$program" ] || { echo "FAIL: no program at $program" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kivora-e2e.XXXXXX")
mkdir -p "$shots" "$work/tmp" "$work/runtime"
chmod 700 "$work/runtime"
rm -f "$shots"/*.png

pids=() # every process started here; stopped newest first at exit
source "$(dirname "$0")/x11_lib.sh"

cleanup() {
  stop_all
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM # so that the cleanup runs when CTest gives up on us

fail() {
  echo "FAIL: $*" >&2
  fail_end
}

start_x "${KIVORA_TEST_DISPLAY:-}" # a fixed display number when given, else the first free one

# ---- the program ----

# new_folder <name>: an empty folder holding only a copy of the program.
new_folder() {
  local dir="$work/$1"
  mkdir "$dir"
  cp "$program" "$dir/kivora"
  # What most starts never use is a module on Linux (the call to a running
  # start among it), in lib/kivora beside the program's folder as the
  # .tar.gz has it.
  mkdir -p "$work/lib/kivora"
  local module
  for module in "$(dirname "$program")"/../lib/kivora/*.so; do
    if [ -f "$module" ]; then cp "$module" "$work/lib/kivora/"; fi
  done
  echo "$dir"
}

# start_program <folder>: sets app_pid.
start_program() {
  (cd "$1" && exec env QT_QPA_PLATFORM=xcb TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/runtime" ./kivora) \
    </dev/null >>"$work/kivora.log" 2>&1 &
  app_pid=$!
  pids+=("$app_pid")
}

# The five visible rows of List1 in the last grab: S selected, t a record,
# - empty. A selected row is highlighted at its right end, where no record's
# text reaches; a record's text is white, where the empty list's hint is
# dimmed grey: more than 2% of the row's pixels near white make a record.
list_rows() {
  local r out="" y c mean
  for ((r = 0; r < 5; r++)); do
    y=$((9 + 15 * r))
    c=$(colours "682,$((y + 7))")
    if [ "${c// /}" != 404040 ]; then out+=S; continue; fi
    mean=$(convert "$work/grab.png" -crop "170x15+506+$y" +repage -colorspace gray -threshold 85% -format '%[fx:mean]' info:)
    awk -v m="$mean" 'BEGIN { exit !(m > 0.02) }' && out+=t || out+=-
  done
  echo "$out"
}
expect_list() { # rows what
  local rows
  grab
  rows=$(list_rows)
  [ "$rows" = "$1" ] || fail "$2: history list rows are $rows, expected $1"
}

# A fingerprint of the digits in Text2 (left of its spinner).
text2_print() { grab; convert "$work/grab.png" -crop 36x20+439+63 +repage -depth 8 rgb:- | md5sum | cut -c1-32; }
text2_changed_from() { [ "$(text2_print)" != "$1" ]; }

# expect_settings <path> <tally count> <what>: every field byte for byte but
# the window position, which must be the frame's position in twips (15 per
# pixel), whole or ending in .5.
expect_settings() {
  local content re left top
  [ -f "$1" ] || fail "$3: kvr.ini was not written"
  IFS= read -r -d '' content <"$1" || true
  re=$'^0,(-?[0-9]+(\\.5)?),(-?[0-9]+(\\.5)?),'"$2"$',7,FF8080\r\n$'
  [[ $content =~ $re ]] || fail "$3: kvr.ini holds $(od -c "$1" | head -n 3), expected 0,<left>,<top>,$2,7,FF8080 CR LF"
  left=${BASH_REMATCH[1]} top=${BASH_REMATCH[3]}
  awk -v l="$left" -v t="$top" -v x="$fx" -v y="$fy" \
    'BEGIN { exit !(l - 15 * x >= -7.5 && l - 15 * x <= 7.5 && t - 15 * y >= -7.5 && t - 15 * y <= 7.5) }' ||
    fail "$3: kvr.ini position $left,$top twips is not where the frame stood ($fx,$fy pixels)"
  log "$3: kvr.ini position $left,$top twips, frame at $fx,$fy pixels"
  # 1024 x 768 pixels is 15360 x 11520 twips.
  log "$3: centring the outer ${outer_w}x${outer_h} window gives" \
    "$(awk -v w="$outer_w" -v h="$outer_h" 'BEGIN { print (15360 - 15 * w) / 2 "," (11520 - 15 * h) / 2 - 128 }') twips"
}

# expect_centred <what>: the outer frame stands centred across the 1024 x 768
# screen, 128 twips above the middle, to the nearest pixel.
expect_centred() {
  awk -v w="$outer_w" -v h="$outer_h" -v x="$fx" -v y="$fy" 'BEGIN {
    l = (15360 - 15 * w) / 2 / 15; t = ((11520 - 15 * h) / 2 - 128) / 15
    exit !(x - l >= -0.5 && x - l <= 0.5 && y - t >= -0.5 && y - t <= 0.5) }' ||
    fail "$1: the ${outer_w}x${outer_h} frame stands at $fx,$fy, not centred"
}

# =====================================================================
# 1. Two draws, one added with Enter and one with the button; the spinner
#    stepped; the newest draw deleted through the list's menu; close, Yes.
# =====================================================================
log "scenario 1: add, step, delete, save"
dir=$(new_folder one)
start_program "$dir"
find_main
expect_centred "first start"
wait_chart "empty history at start"
expect_list "-----" "empty history at start"
shot start_empty

first="05 12 33 41 07 19"
second="12 03 41 28 36 09" # shares 12 and 41 with the first draw

click_at $TEXT1_X0 $TEXT1_Y
for n in $first; do xdotool type --delay 80 "$n"; done
shot first_typed
xdotool key Return
wait_chart "first draw added with Enter" "$first"
expect_list "S----" "first draw added with Enter"

xdotool type --delay 80 "${second// /}"
shot second_typed
click_at $COM1_X $COM1_Y
wait_chart "second draw added with the button" "$first" "$second"
expect_list "tS---" "second draw added with the button"
shot second_added

# The spinner: each arrow click is one step, and the box follows it: up and
# down again shows the starting count, a second down a third one.
print15=$(text2_print)
click_at $SPIN_X $SPIN_UP_Y
wait_for 3 "the tally box to change after the upper arrow" text2_changed_from "$print15"
print16=$(text2_print)
shot spinner_16
click_at $SPIN_X $SPIN_DOWN_Y
wait_for 3 "the tally box to change after the lower arrow" text2_changed_from "$print16"
print_step=$(text2_print)
[ "$print_step" = "$print15" ] || fail "up, then down, does not show the starting count again"
click_at $SPIN_X $SPIN_DOWN_Y
wait_for 3 "the tally box to change after the lower arrow" text2_changed_from "$print_step"
print14=$(text2_print)
[ "$print14" != "$print15" ] || fail "the tally box shows the same after up, down, down as before"
# A click must not keep stepping once the button is up.
settled() { [ "$(text2_print)" = "$print14" ]; }
for ((i = 0; i < 15; i++)); do settled || fail "the tally box went on changing after the last arrow click"; sleep 0.1; done
shot spinner_14

# Delete the newest draw: select its row, the right button opens the menu at
# the pointer, d chooses 削除(&D).
row_y=$(list_row_y 1)
click_at $LIST_X "$row_y"
expect_list "tS---" "newest draw selected"
click_at $LIST_X "$row_y" 3
wait_for 3 "the history list's pop-up menu" has_other_window yes
menu=$(other_window yes)
menu_x=$(xwininfo -id "$menu" | awk '/Absolute upper-left X/ { print $4 }')
menu_y=$(xwininfo -id "$menu" | awk '/Absolute upper-left Y/ { print $4 }')
((menu_x - ox - LIST_X >= 0 && menu_x - ox - LIST_X <= 2 && menu_y - oy - row_y >= 0 && menu_y - oy - row_y <= 2)) ||
  fail "the menu opened at $((menu_x - ox)),$((menu_y - oy)), not at the pointer $LIST_X,$row_y"
shot menu_open
xdotool key d
menu_gone() { ! has_other_window yes; }
wait_for 3 "the menu to close" menu_gone
wait_chart "newest draw deleted" "$first"
expect_list "t----" "newest draw deleted"
shot deleted

# Close: the history changed, so the question comes; Return answers Yes.
close_saving question

expect_file "$dir/kvr.dat" "$(sorted_draw "$first")\r\n" "scenario 1"
expect_settings "$dir/kvr.ini" 14 "scenario 1"
[ "$(cd "$dir" && ls)" = $'kivora\nkvr.dat\nkvr.ini' ] || fail "scenario 1: the folder holds $(cd "$dir" && ls | paste -sd' ')"
log "scenario 1 passed"

# =====================================================================
# 2. A new user in an empty folder: the window minimised, a second start
#    brings it back, active, ends at once and touches nothing; closing
#    without changes asks nothing and writes only kvr.ini.
# =====================================================================
log "scenario 2: second start, close without changes"
dir=$(new_folder two)
start_program "$dir"
first_pid=$app_pid
find_main
wait_chart "empty folder at start"
shot new_user_start
before=$(folder_listing "$dir")
iconic() { xprop -id "$main" WM_STATE 2>/dev/null | grep -q 'window state: Iconic'; }
shown_again() { ! iconic && window_active; }
xdotool windowminimize "$main"
wait_for 5 "the window to be minimised" iconic

t0=$(now_ms)
rc=0
(cd "$dir" && exec env QT_QPA_PLATFORM=xcb TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/runtime" timeout 10 ./kivora) \
  </dev/null >>"$work/kivora.log" 2>&1 || rc=$?
second_ms=$(($(now_ms) - t0))
log "second start ended with status $rc after $second_ms ms"
[ "$rc" = 0 ] || fail "the second start ended with status $rc"
((second_ms < 3000)) || fail "the second start took $second_ms ms to end"
kill -0 "$first_pid" 2>/dev/null || fail "the first instance ended when the second started"
wait_for 5 "the minimised window to come back, active, after the second start" shown_again
wait_chart "the window back after the second start" # grabbed where it stood before
shot shown_by_second_start
[ "$(folder_listing "$dir")" = "$before" ] || fail "the second start changed the folder: $(folder_listing "$dir")"

close_unchanged # no question may come: the program ends by itself
[ "$(cd "$dir" && ls)" = $'kivora\nkvr.ini' ] || fail "scenario 2: the folder holds $(cd "$dir" && ls | paste -sd' ')"
expect_settings "$dir/kvr.ini" 15 "scenario 2"
log "scenario 2 passed"

# =====================================================================
# 3. A week of draws typed at a person's pace, with the usual slips and
#    their corrections; the chart must follow each add at once.
# =====================================================================
log "scenario 3: a week of draws typed by hand"
dir=$(new_folder three)
start_program "$dir"
find_main
wait_chart "empty folder at start"
click_at $TEXT1_X0 $TEXT1_Y

# Each entry: the draw as it ends up, then what the user types. Keys: digits
# and letters are typed, BS is backspace, TAB and RET are those keys.
week=(
  "03 17 22 28 35 40|03 44 17 03 22 2 BS 28 x 35 40 RET" # 44 out of range, 03 twice, a slip, a letter
  "01 09 14 26 33 42|1 TAB 09 14 26 33 00 42 RET"        # 1 completed by Tab, 00 emptied
  "05 11 19 24 31 38|5 RET 11 19 24 31 38 RET"           # 5 completed by Enter
  "02 08 16 23 37 43|02 08 16 23 37 48 43 RET"           # 48 out of range
  "04 13 20 27 34 39|04 13 20 27 34 3 BS 39 RET"
  "06 10 18 25 30 41|41 06 25 10 30 18 RET"              # typed in no order
  "07 12 15 17 22 40|07 12 12 15 17 22 40 RET"           # 12 twice; 17 22 40 again
)
added=()
expected_dat=""
ret_ms=()
for entry in "${week[@]}"; do
  draw=${entry%%|*}
  t0=$(now_ms)
  for key in ${entry#*|}; do
    case $key in
      BS) xdotool key BackSpace ;;
      TAB) xdotool key Tab ;;
      RET) xdotool key Return ;;
      *) xdotool type --delay 100 "$key" ;;
    esac
    if [ "$key" != RET ]; then sleep 0.1; fi # a person's pause between numbers
  done
  typed_ms=$(($(now_ms) - t0))
  added+=("$draw")
  expected_dat+="$(sorted_draw "$draw")\r\n"
  wait_chart "draw ${#added[@]} typed by hand" "${added[@]}"
  ret_ms+=("$chart_to")
  log "draw ${#added[@]} ($draw): typed in $typed_ms ms;" \
    "on the chart in grab $chart_looks, taken $chart_from to $chart_to ms after Enter"
  if ((${#added[@]} == 1)); then shot week_first_draw; fi
done
shot week_typed
expect_list "ttttS" "a week typed by hand" # seven records: the last five rows show, the newest selected
log "each draw was on the chart within this many ms of its Enter: ${ret_ms[*]}"

close_saving
expect_file "$dir/kvr.dat" "$expected_dat" "scenario 3"
expect_settings "$dir/kvr.ini" 15 "scenario 3"
log "scenario 3 passed"

# =====================================================================
# 4. Positions saved where the window cannot be reached: closed at 1190,640
#    on a 1920 x 1080 screen, it comes back only as far as needed to show
#    all of it; with the frame at -20, 20 rows above the screen, it stays
#    where it was saved if a row of its title bar shows, else it comes down
#    into view (openbox's title bar and border are 20 rows deep).
# =====================================================================
log "scenario 4: saved positions off the screen"
for saved in 17850,9600 709.5,-300; do
  dir=$(new_folder "four_${saved%%,*}")
  printf '0,%s,15,7,FF8080\r\n' "$saved" >"$dir/kvr.ini"
  start_program "$dir"
  find_main
  shot "saved_at_${saved%%,*}"
  if [ "$saved" = 17850,9600 ]; then
    want="$((1024 - outer_w)),$((768 - outer_h))"
  elif ((oy - fy > 20)); then
    want=47,-20
  else
    want=47,0
  fi
  [ "$fx,$fy" = "$want" ] ||
    fail "scenario 4: the ${outer_w}x${outer_h} frame saved at $saved twips stands at $fx,$fy, not at $want"
  close_unchanged
  expect_settings "$dir/kvr.ini" 15 "scenario 4, saved at $saved"
done
log "scenario 4 passed"

# =====================================================================
# 5. A history that cannot be read: the start says so in a box, Return
#    answers it, and the program ends with status 1 (the start failed)
#    without writing anything.
# =====================================================================
log "scenario 5: a history that cannot be read"
dir=$(new_folder five)
mkfifo "$dir/kvr.dat" # a pipe under the history's name: refused, never read
start_program "$dir"
main=none # no main window comes; any window of the program is the box
wait_for 10 "the message about the history" has_other_window no
box=$(other_window no)
shot unreadable_history
xdotool windowactivate "$box" 2>/dev/null || true
wait_for 5 "the message to take the focus" box_active
xdotool key Return
rc=0
for ((t = 0; t < 200; t++)); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$app_pid" 2>/dev/null && fail "scenario 5: the program did not end after its message"
wait "$app_pid" || rc=$?
[ "$rc" = 1 ] || fail "scenario 5: a start that could not read its history ended with status $rc, not 1"
left=$(cd "$dir" && ls -A | sort | paste -sd" ")
[ "$left" = "kivora kvr.dat" ] || fail "scenario 5: the folder holds $left"
[ -p "$dir/kvr.dat" ] || fail "scenario 5: the pipe under the history's name was replaced"
log "scenario 5 passed"

log "all scenarios passed; screenshots in $shots"
