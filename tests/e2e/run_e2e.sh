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
set -euo pipefail

program=${1:?usage: run_e2e.sh <built kivora> [folder for screenshots]}
shots=${2:-$PWD/e2e_shots}

missing=()
for tool in Xvfb openbox xdotool xwininfo xprop import convert timeout; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]})); then
  echo "FAIL: not installed: ${missing[*]}." >&2
  echo "      scripts/deps installs them (xvfb openbox xdotool x11-utils imagemagick)." >&2
  exit 1
fi
[ -x "$program" ] || { echo "FAIL: no program at $program" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kivora-e2e.XXXXXX")
mkdir -p "$shots" "$work/tmp" "$work/runtime" "$work/config" "$work/cache"
chmod 700 "$work/runtime"
rm -f "$shots"/*.png

pids=() # every process started here; stopped newest first at exit

stop() { # pid...: TERM, a short grace, then KILL
  local pid t
  for pid; do kill "$pid" 2>/dev/null || true; done
  for pid; do
    for ((t = 0; t < 20; t++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}

cleanup() {
  local i reversed=()
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do reversed+=("${pids[i]}"); done
  if ((${#reversed[@]})); then stop "${reversed[@]}"; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM # so that the cleanup runs when CTest gives up on us

log() { printf '[%6s ms] %s\n' "$(($(now_ms) - t_start))" "$*"; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }
t_start=$(now_ms)

fail() {
  echo "FAIL: $*" >&2
  shot "failure" || true
  local f
  for f in "$work"/*.log; do
    [ -s "$f" ] && { echo "--- $(basename "$f")" >&2; tail -n 20 "$f" >&2; }
  done
  exit 1
}

# wait_for <seconds> <what> <command...>: polls the command until it succeeds.
wait_for() {
  local seconds=$1 what=$2; shift 2
  local deadline=$(($(now_ms) + seconds * 1000))
  until "$@"; do
    (($(now_ms) < deadline)) || fail "timed out after ${seconds}s waiting for $what"
    sleep 0.05
  done
}

# ---- the X server and the window manager ----

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset </dev/null >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
display_known() { [ -s "$work/display" ]; }
wait_for 10 "Xvfb to start" display_known
export DISPLAY=":$(head -n1 "$work/display")"
unset XAUTHORITY
log "Xvfb on $DISPLAY"

XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" openbox --sm-disable </dev/null >"$work/openbox.log" 2>&1 &
pids+=($!)
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for 10 "openbox to manage the screen" wm_running
log "openbox running"

# ---- the program ----

# new_folder <name>: an empty folder holding only a copy of the program.
new_folder() {
  local dir="$work/$1"
  mkdir "$dir"
  cp "$program" "$dir/kivora"
  echo "$dir"
}

# start_program <folder>: sets app_pid.
start_program() {
  (cd "$1" && exec env QT_QPA_PLATFORM=xcb TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/runtime" ./kivora) \
    </dev/null >>"$work/kivora.log" 2>&1 &
  app_pid=$!
  pids+=("$app_pid")
}

# Visible top-level windows of the program, one "id override-redirect" per line.
program_windows() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$app_pid" --class '^kivora$' 2>/dev/null); do
    if xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes'; then
      echo "$id yes"
    else
      echo "$id no"
    fi
  done
}

# The window other than the main one: a pop-up menu (override-redirect yes)
# or a message box (no).
other_window() { # <override yes|no>
  program_windows | awk -v main="$main" -v o="$1" '$1 != main && $2 == o { print $1; exit }'
}
has_other_window() { [ -n "$(other_window "$1")" ]; }

frame_known() { xprop -id "$main" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='; }
window_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$main" ]; }

# find_main: waits for the window; sets main, ox/oy (client origin on the
# screen) and fx/fy (outer frame origin).
find_main() {
  local found info extents el er et eb
  found=$(timeout 10 xdotool search --sync --onlyvisible --pid "$app_pid" --name '^Kivora$' 2>/dev/null) ||
    fail "no window titled Kivora appeared"
  main=${found%%$'\n'*}
  wait_for 5 "the window manager to frame the window" frame_known
  info=$(xwininfo -id "$main")
  ox=$(awk '/Absolute upper-left X/ { print $4 }' <<<"$info")
  oy=$(awk '/Absolute upper-left Y/ { print $4 }' <<<"$info")
  local w h
  w=$(awk '$1 == "Width:" { print $2 }' <<<"$info")
  h=$(awk '$1 == "Height:" { print $2 }' <<<"$info")
  [ "$w" = 716 ] && [ "$h" = 418 ] || fail "client area is ${w}x${h}, not 716x418"
  extents=$(xprop -id "$main" _NET_FRAME_EXTENTS)
  read -r el er et eb <<<"$(sed 's/.*= //; s/,/ /g' <<<"$extents")"
  fx=$((ox - el)) fy=$((oy - et))
  outer_w=$((716 + el + er)) outer_h=$((418 + et + eb))
  xdotool windowactivate "$main" 2>/dev/null || true
  wait_for 5 "the window to become active" window_active
  log "window $main: client at $ox,$oy, frame at $fx,$fy, outer ${outer_w}x${outer_h}"
}

# wait_exit <seconds>: the program must end by itself, with status 0.
wait_exit() {
  local t rc=0
  for ((t = 0; t < $1 * 20; t++)); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$app_pid" 2>/dev/null && fail "the program did not end within $1 s"
  wait "$app_pid" || rc=$?
  [ "$rc" = 0 ] || fail "the program ended with status $rc"
}

# ---- input, in client-area pixels ----

click_at() { # x y [button]: as a person clicks, the button held for a moment
  # No --sync: it waits for a pointer motion, which never comes when the
  # pointer already stands there; the server handles the events in order.
  xdotool mousemove $((ox + $1)) $((oy + $2)) mousedown "${3:-1}"
  sleep 0.08
  xdotool mouseup "${3:-1}"
}
# Centres of the controls.
TEXT1_X0=28 TEXT1_Y=29 # Text1(i) at 8 + 40i, 8, 41 x 42
COM1_X=128 COM1_Y=71   # Com1 at 8, 57, 241 x 29
SPIN_X=485 SPIN_UP_Y=67 SPIN_DOWN_Y=79 # VScroll1 at 478, 63, 14 x 20
LIST_X=560             # List1 at 504, 8, 204 x 77; row r spans 9 + 15r .. 23 + 15r
list_row_y() { echo $((16 + 15 * $1)); }

# ---- what the window shows ----

grab() { import -window root -crop "716x418+$ox+$oy" +repage "$work/grab.png"; }
shot() { # name: the whole screen, kept for a person to look at
  shot_count=$((shot_count + 1))
  import -window root "$shots/$(printf '%02d' "$shot_count")_$1.png"
}
shot_count=0

# Hex colours of client points "x,y" in the last grab.
colours() {
  local fmt="" p
  for p; do fmt+="%[hex:p{$p}] "; done
  convert "$work/grab.png" -format "$fmt" info:
}

BAR=8080FF # the default bar colour FF8080 (blue, green, red) on screen
# Column k's bar is centred on x = 21 + 16k and stands on y = 389. A zero count
# is a 1-pixel bar; any other count reaches y = 380 (the smallest bar of a
# chart whose top count is under 25 is 12 pixels high). Only a top count
# reaches y = 140 (its bar is 257 pixels high).
# Prints "<43 flags: counted at all>|<43 flags: counted most often>".
chart_shown() {
  local pts=() k c low="" high="" i=0
  for ((k = 0; k < 43; k++)); do pts+=("$((21 + 16 * k)),380"); done
  for ((k = 0; k < 43; k++)); do pts+=("$((21 + 16 * k)),140"); done
  for c in $(colours "${pts[@]}"); do
    if ((i++ < 43)); then [ "$c" = "$BAR" ] && low+=1 || low+=0
    else [ "$c" = "$BAR" ] && high+=1 || high+=0; fi
  done
  echo "$low|$high"
}

# chart_expected <draw>...: the same flags worked out from the draws tallied.
chart_expected() {
  local counts=() k n d top=0 low="" high=""
  for ((k = 0; k < 43; k++)); do counts[k]=0; done
  for d; do for n in $d; do counts[10#$n - 1]=$((counts[10#$n - 1] + 1)); done; done
  for ((k = 0; k < 43; k++)); do
    if ((counts[k] > top)); then top=${counts[k]}; fi
  done
  for ((k = 0; k < 43; k++)); do
    ((counts[k] > 0)) && low+=1 || low+=0
    ((top > 0 && counts[k] == top)) && high+=1 || high+=0
  done
  echo "$low|$high"
}

chart_is() { grab; [ "$(chart_shown)" = "$expected_chart" ]; }
# wait_chart <what> <draw>...: waits up to 3 s. Sets chart_looks, how many
# screen grabs it took, and chart_from/chart_to, when the grab that showed it
# began and ended (ms after the call): the chart was drawn by chart_to.
wait_chart() {
  local what=$1; shift
  expected_chart=$(chart_expected "$@")
  local t0 t_look deadline
  t0=$(now_ms) t_look=$t0 deadline=$((t0 + 3000)) chart_looks=1
  until chart_is; do
    (($(now_ms) < deadline)) || fail "$what: chart shows $(chart_shown), expected $expected_chart"
    chart_looks=$((chart_looks + 1))
    t_look=$(now_ms)
  done
  chart_from=$((t_look - t0)) chart_to=$(($(now_ms) - t0))
}

# The five visible rows of List1 in the last grab: S selected, t a record,
# - empty. A selected row is highlighted at its right end, where no record's
# text reaches; a record's text lifts the row's mean brightness above the
# dark grey background's 0.25.
list_rows() {
  local r out="" y c mean
  for ((r = 0; r < 5; r++)); do
    y=$((9 + 15 * r))
    c=$(colours "682,$((y + 7))")
    if [ "${c// /}" != 404040 ]; then out+=S; continue; fi
    mean=$(convert "$work/grab.png" -crop "170x15+506+$y" +repage -colorspace gray -format '%[fx:mean]' info:)
    awk -v m="$mean" 'BEGIN { exit !(m > 0.30) }' && out+=t || out+=-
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

# ---- the files ----

# The body of a draw as kept in kvr.dat: its numbers ascending.
sorted_draw() { tr ' ' '\n' <<<"$1" | sort -n | paste -sd' '; }

# expect_file <path> <expected bytes, printf-escaped> <what>
expect_file() {
  [ -f "$1" ] || fail "$3: $(basename "$1") was not written"
  cmp -s "$1" <(printf '%b' "$2") ||
    fail "$3: $(basename "$1") holds $(od -c "$1" | head -n 5), expected $(printf '%b' "$2" | od -c | head -n 5)"
}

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

folder_listing() { (cd "$1" && find . -printf '%p %s %T@\n' | sort); }

close_main() { # asks the window manager to close the window (its Alt+F4)
  xdotool windowactivate "$main" 2>/dev/null || true
  wait_for 5 "the window to become active" window_active
  xdotool key alt+F4
}

# close_saving [screenshot name]: closes a window whose history changed; the
# save question must come, and Return answers it: Yes, its default button.
close_saving() {
  close_main
  wait_for 5 "the save question" has_other_window no
  if [ -n "${1:-}" ]; then shot "$1"; fi
  box=$(other_window no)
  xdotool windowactivate "$box" 2>/dev/null || true
  wait_for 5 "the question to take the focus" box_active
  xdotool key Return
  wait_exit 10
}
box_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$box" ]; }

# =====================================================================
# 1. Two draws, one added with Enter and one with the button; the spinner
#    stepped; the newest draw deleted through the list's menu; close, Yes.
# =====================================================================
log "scenario 1: add, step, delete, save"
dir=$(new_folder one)
start_program "$dir"
find_main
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
# 2. A new user in an empty folder: a second start ends at once and touches
#    nothing; closing without changes asks nothing and writes only kvr.ini.
# =====================================================================
log "scenario 2: second start, close without changes"
dir=$(new_folder two)
start_program "$dir"
first_pid=$app_pid
find_main
wait_chart "empty folder at start"
shot new_user_start
before=$(folder_listing "$dir")

t0=$(now_ms)
rc=0
(cd "$dir" && exec env QT_QPA_PLATFORM=xcb TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/runtime" timeout 10 ./kivora) \
  </dev/null >>"$work/kivora.log" 2>&1 || rc=$?
second_ms=$(($(now_ms) - t0))
log "second start ended with status $rc after $second_ms ms"
[ "$rc" = 0 ] || fail "the second start ended with status $rc"
((second_ms < 3000)) || fail "the second start took $second_ms ms to end"
kill -0 "$first_pid" 2>/dev/null || fail "the first instance ended when the second started"
[ "$(folder_listing "$dir")" = "$before" ] || fail "the second start changed the folder: $(folder_listing "$dir")"

close_main
# No question may come: the program ends by itself.
ended_or_asked() { ! kill -0 "$app_pid" 2>/dev/null || has_other_window no; }
wait_for 10 "the program to end" ended_or_asked
if has_other_window no; then
  shot unexpected_question
  fail "closing an unchanged history asked a question"
fi
wait_exit 1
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

log "all scenarios passed; screenshots in $shots"
