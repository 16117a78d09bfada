# Shared by the window tests that drive the program on a real X server
# (run_e2e.sh, tests/install/run_install_test.sh). Sourced, not run.
#
# The caller defines fail <message> (ends the test; fail_end below does the
# common part) and sets:
#   work     a scratch folder (grab.png lands there)
#   shots    a folder for screenshots kept for a person to look at
#   pids     an array; every process started here is added to it
#   app_pid  the program's own process (the window's _NET_WM_PID)

now_ms() { echo $(($(date +%s%N) / 1000000)); }
t_start=$(now_ms)
log() { printf '[%6s ms] %s\n' "$(($(now_ms) - t_start))" "$*"; }

stop() { # pid...: TERM, a short grace, then KILL
  local pid t
  for pid; do kill "$pid" 2>/dev/null || true; done
  for pid; do
    for ((t = 0; t < 20; t++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}

# fail_end: a screenshot of the failure and the tail of every log, then exit 1.
fail_end() {
  shot failure 2>/dev/null || true
  local f
  for f in "$work"/*.log; do
    [ -s "$f" ] && { echo "--- $(basename "$f")" >&2; tail -n 20 "$f" >&2; }
  done
  exit 1
}

stop_all() { # every process in pids, newest first
  local i reversed=()
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do reversed+=("${pids[i]}"); done
  if ((${#reversed[@]})); then stop "${reversed[@]}"; fi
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

# start_x [display] [Xvfb option...]: starts Xvfb (on the given display, or
# on the first free one) and openbox, exports DISPLAY.
start_x() {
  local want=${1:-}; shift || true
  # -displayfd: the server itself says which display it serves once it is
  # ready, so a client never takes a server already on a fixed display for
  # ours (that one makes ours fail instead).
  exec 3>"$work/display"
  Xvfb ${want:+"$want"} -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset "$@" </dev/null >"$work/xvfb.log" 2>&1 &
  local xvfb=$!
  pids+=("$xvfb")
  exec 3>&-
  display_known() { [ -s "$work/display" ] || ! kill -0 "$xvfb" 2>/dev/null; }
  wait_for 10 "Xvfb to start${want:+ on $want}" display_known
  [ -s "$work/display" ] || fail "Xvfb did not start${want:+ on $want (in use already?)}"
  export DISPLAY=":$(head -n1 "$work/display")"
  unset XAUTHORITY
  log "Xvfb on $DISPLAY"

  mkdir -p "$work/wm-config" "$work/wm-cache"
  XDG_CONFIG_HOME="$work/wm-config" XDG_CACHE_HOME="$work/wm-cache" openbox --sm-disable </dev/null >"$work/openbox.log" 2>&1 &
  pids+=($!)
  wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
  wait_for 10 "openbox to manage the screen" wm_running
  log "openbox running"
}

# ---- the program's windows ----

# Visible top-level windows of the program, one "id override-redirect" per line.
# --all: xdotool matches any one of the conditions otherwise, so another
# program's window of the same class would count. app_class: the windows'
# class, if not kivora's (Wine names them after the .exe).
program_windows() {
  local id
  for id in $(xdotool search --all --onlyvisible --pid "$app_pid" --class "${app_class:-^kivora\$}" 2>/dev/null); do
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

# find_main: waits for the window of app_pid (window_timeout seconds, 10
# unless set); sets main, ox/oy (client origin on the screen) and fx/fy
# (outer frame origin). xwininfo, not xdotool's geometry, which counts a
# reparenting window manager's frame twice.
find_main() {
  local found info extents el er et eb w h
  local deadline=$(($(now_ms) + ${window_timeout:-10} * 1000))
  # Polled, not xdotool's --sync: a window that goes while xdotool looks at it
  # (Wine makes and drops some at start) ends that search with an X error.
  until found=$(xdotool search --all --onlyvisible --pid "$app_pid" --name '^Kivora$' 2>/dev/null) && [ -n "$found" ]; do
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended before its window appeared"
    (($(now_ms) < deadline)) || fail "no window titled Kivora appeared within ${window_timeout:-10} s"
    sleep 0.1
  done
  main=${found%%$'\n'*}
  wait_for 5 "the window manager to frame the window" frame_known
  info=$(xwininfo -id "$main")
  ox=$(awk '/Absolute upper-left X/ { print $4 }' <<<"$info")
  oy=$(awk '/Absolute upper-left Y/ { print $4 }' <<<"$info")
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

# wait_exit <seconds> [pid]: the process (default app_pid, a child of this
# shell) must end by itself, with status 0.
wait_exit() {
  local pid=${2:-$app_pid} t rc=0
  for ((t = 0; t < $1 * 20; t++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end within $1 s"
  wait "$pid" || rc=$?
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

# type_draw <draw>: the six numbers typed into the boxes, then Enter.
type_draw() {
  local n
  click_at $TEXT1_X0 $TEXT1_Y
  for n in $1; do xdotool type --delay 80 "$n"; done
  xdotool key Return
}

close_main() { # asks the window manager to close the window (its Alt+F4)
  xdotool windowactivate "$main" 2>/dev/null || true
  wait_for 5 "the window to become active" window_active
  xdotool key alt+F4
}

# close_saving [screenshot name] [pid]: closes a window whose history changed;
# the save question must come, and Return answers it: Yes, its default button.
# A function named in on_question runs while the question (window $box) shows.
close_saving() {
  close_main
  wait_for 5 "the save question" has_other_window no
  if [ -n "${1:-}" ]; then shot "$1"; fi
  box=$(other_window no)
  if [ -n "${on_question:-}" ]; then "$on_question"; fi
  xdotool windowactivate "$box" 2>/dev/null || true
  wait_for 5 "the question to take the focus" box_active
  xdotool key Return
  wait_exit 10 "${2:-$app_pid}"
}
box_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$box" ]; }

# close_unchanged [pid]: closes a window whose history did not change; no
# question may come, the program ends by itself.
close_unchanged() {
  local pid=${1:-$app_pid}
  close_main
  ended_or_asked() { ! kill -0 "$pid" 2>/dev/null || has_other_window no; }
  wait_for 10 "the program to end" ended_or_asked
  if has_other_window no; then
    shot unexpected_question
    fail "closing an unchanged history asked a question"
  fi
  wait_exit 1 "$pid"
}

# ---- what the window shows ----

# -depth 8: import keeps the screen's 16-bit depth otherwise.
grab() { import -window root -crop "716x418+$ox+$oy" +repage -depth 8 "$work/grab.png"; }
shot() { # name: the whole screen, kept for a person to look at
  shot_count=$((shot_count + 1))
  import -window root -depth 8 "$shots/$(printf '%02d' "$shot_count")_$1.png"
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

# ---- the files ----

# The body of a draw as kept in kvr.dat: its numbers ascending.
sorted_draw() { tr ' ' '\n' <<<"$1" | sort -n | paste -sd' '; }

# expect_file <path> <expected bytes, printf-escaped> <what>
expect_file() {
  [ -f "$1" ] || fail "$3: $(basename "$1") was not written"
  cmp -s "$1" <(printf '%b' "$2") ||
    fail "$3: $(basename "$1") holds $(od -c "$1" | head -n 5), expected $(printf '%b' "$2" | od -c | head -n 5)"
}

# Every entry of a folder, hidden ones too, with size and modification time.
folder_listing() { (cd "$1" && find . -printf '%p %s %T@\n' | sort); }
