#!/usr/bin/env bash
# Install test: the Debian package installed the way a user installs it, and
# the installed program run by ordinary users on a real X server (Xvfb,
# openbox), driven with xdotool like tests/e2e/run_e2e.sh.
#
#   run_install_test.sh <kivora_*.deb> [folder to keep screenshots in]
#
# Needs root: it installs the package with apt-get, creates two users
# (kvtest...) and a group, and removes all of it again at exit, with every
# package that the install pulled in. Exits 77 (skipped) when not root.
# KIVORA_TEST_DISPLAY=:N runs the X server on that display number.
set -Eeuo pipefail

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: the install test needs root (it installs the package and creates users)." >&2
  exit 77
fi

# The whole run has a budget (seconds); timeout sends TERM, and the trap
# below cleans up. A run takes well under a minute.
budget=${KIVORA_INSTALL_TEST_BUDGET:-300}
if [ -z "${KIVORA_INSTALL_TEST_TIMED:-}" ]; then
  export KIVORA_INSTALL_TEST_TIMED=$budget
  exec timeout --kill-after=30 "$budget" bash "$0" "$@"
fi

deb=${1:?usage: run_install_test.sh <kivora_*.deb> [folder to keep screenshots in]}
[ -f "$deb" ] || { echo "FAIL: no package at $deb" >&2; exit 1; }
deb=$(realpath "$deb")

missing=()
for tool in Xvfb openbox xdotool xwininfo xprop import convert timeout runuser useradd apt-get dpkg-deb ldd fc-list; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]})); then
  echo "FAIL: not installed: ${missing[*]}; scripts/deps installs them." >&2
  exit 1
fi
if [ "$(dpkg-query -W -f='${db:Status-Status}' kivora 2>/dev/null || true)" = installed ]; then
  echo "FAIL: kivora is installed already; this test installs and removes it, so remove it first." >&2
  exit 1
fi

work=$(mktemp -d "/tmp/kivora-install.XXXXXX")
chmod 755 "$work" # the users reach their runtime folders and the shared folder in here
shots=${2:-$work/shots}
mkdir -p "$shots"
rm -f "$shots"/*.png

pids=()      # every process started here; stopped newest first at exit
users=()     # users created here
group=""     # the shared group, once created
installed="" # set once the package is installed
pulled=()    # packages the install pulled in besides kivora
check="setup"
source "$(dirname "$(realpath "$0")")/../e2e/x11_lib.sh"

cleanup() {
  local rc=$? u pid
  trap - EXIT INT TERM
  stop_all
  for u in "${users[@]}"; do # anything still running as a test user was started here
    for pid in $(pgrep -u "$u" || true); do kill -9 "$pid" 2>/dev/null || true; done
  done
  for u in "${users[@]}"; do userdel -r "$u" 2>/dev/null || echo "warning: could not remove user $u" >&2; done
  if [ -n "$group" ]; then groupdel "$group" 2>/dev/null || true; fi
  if [ -n "$installed" ] && dpkg-query -W kivora >/dev/null 2>&1; then
    apt-get -o DPkg::Lock::Timeout=120 remove -y kivora "${pulled[@]}" >"$work/remove.log" 2>&1 ||
      { echo "warning: apt-get remove failed:" >&2; tail -n 20 "$work/remove.log" >&2; }
  fi
  rm -rf "$work"
  exit "$rc"
}
trap cleanup EXIT
trap 'echo "FAIL: [$check] stopped by a signal or the ${budget}s time budget" >&2; exit 1' INT TERM
trap 'echo "FAIL: [$check] line $LINENO failed: $BASH_COMMAND" >&2' ERR

fail() {
  echo "FAIL: [$check] $*" >&2
  fail_end
}
pass() { log "ok: [$check] $*"; }

# =====================================================================
# 0. The package installs with apt-get and declares what the program needs.
# =====================================================================
check="install"
depends=$(dpkg-deb -f "$deb" Depends)
[ -n "$depends" ] || fail "the package declares no dependencies"
installed_packages() { dpkg-query -W -f='${Package}:${Architecture} ${db:Status-Status}\n' | awk '$2 == "installed" { print $1 }' | sort; }
installed_packages >"$work/before"
log "apt-get install -y ./$(basename "$deb")"
installed=yes
(cd "$(dirname "$deb")" && apt-get -o DPkg::Lock::Timeout=120 install -y "./$(basename "$deb")") >"$work/apt.log" 2>&1 ||
  fail "apt-get install failed"
installed_packages >"$work/after"
# What the install pulled in: new packages that apt marked as automatic.
mapfile -t pulled < <(comm -13 "$work/before" "$work/after" | sed 's/:.*//' | { grep -vx kivora || true; } |
  sort | comm -12 - <(apt-mark showauto | sed 's/:.*//' | sort))
log "the install pulled in: ${pulled[*]:-nothing}"
status=$(dpkg -s kivora | awk -F': ' '$1 == "Status" { print $2 }')
[ "$status" = "install ok installed" ] || fail "dpkg -s kivora says: $status"
[ "$(dpkg-query -W -f='${Version} ${Depends}' kivora)" = "$(dpkg-deb -f "$deb" Version) $depends" ] ||
  fail "the installed kivora is not the given package: $(dpkg-query -W -f='${Version} ${Depends}' kivora)"
[ -x /usr/bin/kivora ] || fail "the package installed no /usr/bin/kivora"

# Every declared dependency is installed (one of its alternatives, at the
# declared version; a virtual name by a package that provides it).
provided=$(dpkg-query -W -f='${db:Status-Status} ${Provides}\n' | awk '$1 == "installed"' |
  cut -d' ' -f2- | tr ',' '\n' | sed 's/(.*//; s/ //g' | sort -u)
dependency_met() { # "name (op version)"
  local name op version have
  read -r name op version <<<"$(sed 's/[()]//g' <<<"$1")"
  name=${name%%:*}
  if [ "$(dpkg-query -W -f='${db:Status-Status}' "$name" 2>/dev/null || true)" = installed ]; then
    [ -z "$op" ] && return 0
    have=$(dpkg-query -W -f='${Version}' "$name")
    dpkg --compare-versions "$have" "$op" "$version"
  else
    [ -z "$op" ] && grep -qx "$name" <<<"$provided"
  fi
}
IFS=',' read -ra clauses <<<"$depends"
for clause in "${clauses[@]}"; do
  met=""
  IFS='|' read -ra alternatives <<<"$clause"
  for alt in "${alternatives[@]}"; do
    if dependency_met "$(xargs <<<"$alt")"; then met=yes; break; fi
  done
  [ -n "$met" ] || fail "declared dependency not installed: $(xargs <<<"$clause")"
done
pass "installed; Depends: $depends"

# The program must get by with what its dependencies bring: every library it
# loads, its X platform plugin, a Japanese font and Qt's Japanese texts come
# from packages its Depends reach, not from whatever else is on the machine
# (here: the build dependencies).
check="dependencies"
apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts \
  --no-breaks --no-replaces --no-enhances kivora 2>/dev/null | grep -v '^[ <]' | sed 's/:.*//' | sort -u >"$work/closure"
{ xargs dpkg -L <"$work/closure" 2>/dev/null || true; } | sort -u >"$work/closure-files"
reached() { # path: a file of a package the Depends reach (usrmerge: /lib is /usr/lib)
  local p
  for p in "$1" "/usr${1#/usr}" "${1#/usr}" "$(realpath "$1")"; do
    grep -qxF "$p" "$work/closure-files" && return 0
  done
  return 1
}
from_dependencies() { # what path...
  local what=$1 path pkg; shift
  for path; do
    reached "$path" && continue
    pkg=$(dpkg -S "$path" 2>/dev/null | cut -d: -f1 | head -n1 || true)
    fail "$what $path comes from ${pkg:-no package}, which the package's Depends do not reach"
  done
}
libraries_of() { # binary: sets libs to the paths ldd resolves; fails on any it cannot find
  local out
  out=$(ldd "$1") || fail "ldd $1 failed"
  if grep -q 'not found' <<<"$out"; then fail "ldd $1 does not find: $(grep 'not found' <<<"$out" | xargs)"; fi
  mapfile -t libs < <(awk '$2 == "=>" && $3 ~ /^\// { print $3 }' <<<"$out")
  ((${#libs[@]})) || fail "ldd $1 lists no libraries"
}
libraries_of /usr/bin/kivora
from_dependencies "library" "${libs[@]}"
# What most starts never use (the call to a running start, the printer) is
# loaded from the program's modules when first needed.
for module in /usr/lib/kivora/local-call.so /usr/lib/kivora/printer.so; do
  [ -f "$module" ] || fail "the package installed no $module"
  libraries_of "$module"
  from_dependencies "library of $module:" "${libs[@]}"
done
xcb=$(grep -m1 '/plugins/platforms/libqxcb\.so$' "$work/closure-files" || true)
[ -n "$xcb" ] || fail "no package the Depends reach holds Qt's xcb platform plugin (libqxcb.so)"
libraries_of "$xcb"
from_dependencies "library of the xcb plugin:" "${libs[@]}"
mapfile -t fonts < <(fc-list ':lang=ja' file | sed 's/: *$//')
found=""
for f in "${fonts[@]}"; do
  if reached "$f"; then found=$f; break; fi
done
[ -n "$found" ] || fail "no Japanese font comes from the package's dependencies (Japanese fonts here: ${fonts[*]:-none})"
qm=/usr/share/qt6/translations/qtbase_ja.qm
[ -f "$qm" ] || fail "Qt's Japanese texts ($qm) are not installed"
from_dependencies "Qt's Japanese texts" "$qm"
pass "ldd finds every library, all from the dependencies, as are the xcb plugin, the font $found and $qm"

touch "$work/stamp"

# =====================================================================
# Two users, a group for a shared data folder, an X server both may use.
# =====================================================================
check="setup"
tag=$$
user_a=kvtest${tag}a user_b=kvtest${tag}b
for u in "$user_a" "$user_b"; do
  users+=("$u")
  useradd -m -s /bin/sh "$u"
  mkdir -m 700 "$work/run-$u"
  chown "$u:" "$work/run-$u"
done
group=kvtest${tag}g
groupadd "$group"
for u in "$user_a" "$user_b"; do usermod -aG "$group" "$u"; done
home_of() { getent passwd "$1" | cut -d: -f6; }
data_a=$(home_of "$user_a")/.local/share/Kivora

start_x "${KIVORA_TEST_DISPLAY:-}" -ac # -ac: both users' programs may connect

# as_user <user> [VAR=value...] -- <kivora argument...>: the command line that
# runs the installed program as the user, from a clean environment.
as_user() {
  local u=$1 envs=(); shift
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  cmd=(runuser -u "$u" -- env -i PATH=/usr/bin:/bin LANG=C.UTF-8 USER="$u" LOGNAME="$u" HOME="$(home_of "$u")"
    DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$work/run-$u" QT_QPA_PLATFORM=xcb "${envs[@]}" /usr/bin/kivora "$@")
}

run_umask=022 # Debian's default for users
# launch <user> <folder to start in> [VAR=value...] -- [argument...]: starts
# the program and waits until it runs. Sets job (runuser, which waits for the
# program and ends with its status) and app_pid (the program itself).
launch() {
  local u=$1 cwd=$2 t; shift 2
  as_user "$u" "$@"
  (cd "$cwd" && umask "$run_umask" && exec "${cmd[@]}") </dev/null >>"$work/kivora-$u.log" 2>&1 &
  job=$!
  pids+=("$job")
  app_pid=""
  for ((t = 0; t < 100; t++)); do
    app_pid=$(pgrep -P "$job" -x kivora || true)
    [ -n "$app_pid" ] && break
    kill -0 "$job" 2>/dev/null || break
    sleep 0.05
  done
  if [ -z "$app_pid" ]; then
    t=0
    kill -0 "$job" 2>/dev/null || { wait "$job" || t=$?; fail "the program as $u ended at once (status $t) instead of running"; }
    fail "the program as $u did not start within 5 s"
  fi
  pids+=("$app_pid")
}

# The folder's entries with size and time. Not the folder's own time, which
# the lock changes as it comes and goes.
files_in() { folder_listing "$1" | grep -v '^\. '; }

# told <what> <data folder> <text> <user> <folder to start in> [VAR=value...]
# -- [argument...]: this start cannot run; it says why (the text) in a message
# box and, the box answered, ends with status 1, touching nothing in the data
# folder, and the program started last (app_pid, if any) runs on.
told() {
  local what=$1 folder=$2 text=$3 u=$4 cwd=$5 before said second t pid2 rc=0 told_box=""; shift 5
  before=$(files_in "$folder")
  said=$(grep -cF "$text" "$work/kivora-$u.log" 2>/dev/null || true)
  as_user "$u" "$@"
  (cd "$cwd" && umask "$run_umask" && exec "${cmd[@]}") </dev/null >>"$work/kivora-$u.log" 2>&1 &
  second=$!
  pids+=("$second")
  for ((t = 0; t < 200; t++)); do
    pid2=$(pgrep -P "$second" -x kivora || true)
    if [ -n "$pid2" ]; then
      told_box=$(xdotool search --all --onlyvisible --pid "$pid2" --name '^Kivora$' 2>/dev/null | head -n 1 || true)
      [ -n "$told_box" ] && break
    fi
    kill -0 "$second" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$told_box" ] || fail "$what: the start showed no message box"
  (($(grep -cF "$text" "$work/kivora-$u.log" || true) > ${said:-0})) || fail "$what: the start did not say \"$text\""
  [ -z "$app_pid" ] || kill -0 "$app_pid" 2>/dev/null || fail "$what: the first program ended when the second started"
  [ "$(files_in "$folder")" = "$before" ] ||
    fail "$what: the start changed the data folder: $(files_in "$folder" | xargs)"
  shot "told_${u}"
  xdotool windowactivate --sync "$told_box" key Return 2>/dev/null || true
  for ((t = 0; t < 100; t++)); do kill -0 "$second" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$second" 2>/dev/null && fail "$what: the start did not end once its message was answered"
  wait "$second" || rc=$?
  [ "$rc" = 1 ] || fail "$what: the start ended with status $rc, not 1"
  log "$what: the start said why and ended with status 1"
}

# taken ...: as told, for a start beside another user's program, which it
# cannot bring up.
taken() { told "$1" "$2" "すでに起動している Kivora が使っています" "${@:3}"; }

# refused <what> <data folder> <user> <folder to start in> [VAR=value...] --
# [argument...]: while the program started last (app_pid) runs on the data
# folder, this start of the same user must end at once, with status 0,
# touching nothing there (it brings that window up instead).
refused() {
  local what=$1 folder=$2 u=$3 cwd=$4 before t0 ms rc=0; shift 4
  before=$(files_in "$folder")
  as_user "$u" "$@"
  t0=$(now_ms)
  (cd "$cwd" && umask "$run_umask" && exec timeout --kill-after=2 10 "${cmd[@]}") </dev/null >>"$work/kivora-$u.log" 2>&1 || rc=$?
  ms=$(($(now_ms) - t0))
  [ "$rc" != 124 ] || fail "$what: the second start did not end within 10 s"
  [ "$rc" = 0 ] || fail "$what: the second start ended with status $rc"
  ((ms < 3000)) || fail "$what: the second start took $ms ms to end"
  kill -0 "$app_pid" 2>/dev/null || fail "$what: the first program ended when the second started"
  [ "$(files_in "$folder")" = "$before" ] ||
    fail "$what: the second start changed the data folder: $(files_in "$folder" | xargs)"
  log "$what: the second start ended with status 0 after $ms ms"
}

expect_no_lock() { [ ! -e "$1/.kvr.lock" ] || fail "$2: .kvr.lock is still in $1 after a normal close"; }

draw1="05 12 33 41 07 19"
draw2="12 03 41 28 36 09"
draw3="01 09 14 26 33 42"
draw4="06 10 18 25 30 43"
dat() { local d out=""; for d; do out+="$(sorted_draw "$d")\r\n"; done; echo "$out"; }

# =====================================================================
# 1. A user runs the root-owned install: the history goes to the user's own
#    data folder, nothing into the install.
# =====================================================================
check="1 user's data folder"
launch "$user_a" / --
find_main
wait_chart "A's first start: empty history"
type_draw "$draw1"
wait_chart "A's draw typed" "$draw1"
shot a_typed
close_saving a_question "$job"
expect_file "$data_a/kvr.dat" "$(dat "$draw1")" "A's saved history"
[ "$(stat -c %U "$data_a/kvr.dat")" = "$user_a" ] || fail "kvr.dat is owned by $(stat -c %U "$data_a/kvr.dat"), not $user_a"
expect_no_lock "$data_a" "A's close"

launch "$user_a" / --
find_main
wait_chart "A's second start shows the saved draw" "$draw1"
shot a_second_start
close_unchanged "$job"
expect_file "$data_a/kvr.dat" "$(dat "$draw1")" "A's history after an unchanged close"

# Nothing new in the folders the package installed into, and no data file or
# lock anywhere under /usr.
mapfile -t install_dirs < <(dpkg -L kivora | while read -r p; do if [ ! -d "$p" ]; then dirname "$p"; fi; done | sort -u)
written=$(find "${install_dirs[@]}" -maxdepth 1 -newer "$work/stamp" -print 2>/dev/null || true)
[ -z "$written" ] || fail "new or changed in the install folders: $(xargs <<<"$written")"
strays=$(find /usr \( -name 'kvr.*' -o -name '.kvr.lock' \) -print 2>/dev/null || true)
[ -z "$strays" ] || fail "data files under /usr: $(xargs <<<"$strays")"
pass "the draw saved to $data_a/kvr.dat and shown again; nothing written under /usr"

# =====================================================================
# 2. Two users at the same time.
# =====================================================================
check="2 two users at once"
launch "$user_a" / --
a_job=$job a_pid=$app_pid
launch "$user_b" / --
b_job=$job b_pid=$app_pid
app_pid=$a_pid; find_main; a_main=$main
wait_chart "A's window beside B's" "$draw1"
app_pid=$b_pid; find_main; b_main=$main
wait_chart "B's window beside A's"
shot two_users
kill -0 "$a_pid" 2>/dev/null || fail "A's program ended when B's started"
app_pid=$a_pid main=$a_main; close_unchanged "$a_job"
app_pid=$b_pid main=$b_main; close_unchanged "$b_job"
pass "both windows opened and closed"

# =====================================================================
# 3. A killed: neither B's nor A's next start is blocked by A's lock.
# =====================================================================
check="3 lock of a killed program"
launch "$user_a" / --
find_main
[ -e "$data_a/.kvr.lock" ] || fail "A's running program holds no .kvr.lock in $data_a"
kill -9 "$app_pid"
wait "$job" 2>/dev/null || true
[ -e "$data_a/.kvr.lock" ] || fail "the killed program's .kvr.lock is gone, so nothing is left to take over"
launch "$user_b" / --
find_main
close_unchanged "$job"
launch "$user_a" / --
find_main
wait_chart "A's start after the kill" "$draw1"
close_unchanged "$job"
expect_no_lock "$data_a" "A's close after taking over the lock"
pass "B's and A's next starts ran; A's stale lock was taken over"

# =====================================================================
# 4. Never two programs on one data folder, however it is named.
# =====================================================================
# a) Two users, one shared folder: setgid and group-writable, with Debian's
#    usual umask 022: the program gives its files the folder's group write
#    access, so each may replace the other's.
check="4a shared folder"
shared=$work/shared
mkdir "$shared"
chgrp "$group" "$shared"
chmod 2770 "$shared"
run_umask=022
launch "$user_a" / -- --data-dir "$shared"
find_main
wait_chart "A on the shared folder"
type_draw "$draw2"
wait_chart "A's draw on the shared folder" "$draw2"
taken "B beside A on the shared folder" "$shared" "$user_b" / -- --data-dir "$shared"
close_saving "" "$job"
expect_file "$shared/kvr.dat" "$(dat "$draw2")" "A's save to the shared folder"
expect_no_lock "$shared" "A's close"

launch "$user_b" / -- --data-dir "$shared"
find_main
wait_chart "B on the shared folder sees A's draw" "$draw2"
taken "A beside B on the shared folder" "$shared" "$user_a" / -- --data-dir "$shared"
type_draw "$draw3"
wait_chart "B's draw on the shared folder" "$draw2" "$draw3"
close_saving "" "$job"
expect_file "$shared/kvr.dat" "$(dat "$draw2" "$draw3")" "B's save to the shared folder"

# A dead program's lock must not block the other user even with umask 022:
# the folder's mode alone says who may clear it.
run_umask=022
launch "$user_a" / -- --data-dir "$shared"
find_main
kill -9 "$app_pid"
wait "$job" 2>/dev/null || true
[ -e "$shared/.kvr.lock" ] || fail "the killed program's .kvr.lock is gone from the shared folder"
launch "$user_b" / -- --data-dir "$shared"
find_main
wait_chart "B after A was killed on the shared folder" "$draw2" "$draw3"
close_unchanged "$job"
expect_no_lock "$shared" "B's close"
pass "one program at a time on the shared folder, both users' draws kept, a killed user's lock taken over"

# A member plants the lock's name: the other's start neither blocks on a
# pipe nor reads /dev/zero without end nor writes through a link; it names
# the planted file and leaves it, and what the link names, as they were.
check="4a planted lock"
notes=$(home_of "$user_a")/notes.txt
printf 'A notes\n' >"$notes"
chown "$user_a:" "$notes"
chmod 600 "$notes"
app_pid=""
for plant in fifo zero link; do
  case $plant in
    fifo) runuser -u "$user_b" -- mkfifo "$shared/.kvr.lock" ;;
    zero) runuser -u "$user_b" -- ln -s /dev/zero "$shared/.kvr.lock" ;;
    link) runuser -u "$user_b" -- ln -s "$notes" "$shared/.kvr.lock" ;;
  esac
  told "A's start beside B's planted $plant" "$shared" "ロックファイル「$shared/.kvr.lock」が通常のファイルではありません" \
    "$user_a" / -- --data-dir "$shared"
  [ -L "$shared/.kvr.lock" ] || [ -p "$shared/.kvr.lock" ] || fail "the planted $plant is gone"
  rm -f "$shared/.kvr.lock"
done
[ "$(cat "$notes")" = "A notes" ] && [ "$(stat -c %a "$notes")" = 600 ] || fail "A's notes changed: $(stat -c %a "$notes")"
pass "a planted pipe or link under the lock's name is named and refused; A's notes untouched"

# b) One user, with a different TMPDIR each, and with TMPDIR missing from two
#    different current folders.
check="4b TMPDIR and current folder"
mkdir -m 700 "$work/tmp1-a" "$work/tmp2-a"
chown "$user_a:" "$work/tmp1-a" "$work/tmp2-a"
launch "$user_a" / TMPDIR="$work/tmp1-a" --
find_main
refused "A's second start with another TMPDIR" "$data_a" "$user_a" / TMPDIR="$work/tmp2-a" --
close_unchanged "$job"
launch "$user_a" / TMPDIR="$work/no-such-folder" --
find_main
refused "A's second start, TMPDIR missing, from the home folder" "$data_a" "$user_a" "$(home_of "$user_a")" TMPDIR="$work/no-such-folder" --
type_draw "$draw4"
wait_chart "A's draw with TMPDIR missing" "$draw1" "$draw4"
close_saving "" "$job"
expect_file "$data_a/kvr.dat" "$(dat "$draw1" "$draw4")" "A's save with TMPDIR missing"
pass "TMPDIR and the current folder do not make a second program on the same data folder"

# c) The same folder through a symbolic link and through its real path.
check="4c symbolic link"
ln -s "$shared" "$work/shared-link"
launch "$user_a" / -- --data-dir "$work/shared-link"
find_main
wait_chart "A through the link" "$draw2" "$draw3"
refused "A's second start through the real path" "$shared" "$user_a" / -- --data-dir "$shared"
close_unchanged "$job"
pass "a link and the real path are one data folder"

log "all install checks passed"
