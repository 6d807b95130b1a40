#!/usr/bin/env bash
# Black-box cases on the real harbor-lights.scr under Wine, one per call:
#
#   saver_cases.sh CASE
#
# Runs inside the Wine session (wine_session.sh exec): DISPLAY, WINEPREFIX and
# HL_WINE64 come from there; HL_SCR names the program, HL_TEST_TOOLS the folder
# of the small Windows test programs. Every Wine call runs under timeout; a
# saver this script started and that outlives its case is ended by its PID.
set -Eeuo pipefail
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND"' ERR

: "${HL_WINE64:?run inside wine_session.sh exec}" "${HL_SCR:?}" "${HL_TEST_TOOLS:?}" "${HL_WINE_SESSION:?}"
[ -f "$HL_SCR" ] || { echo "FAIL: $HL_SCR was not built" >&2; exit 1; }

work="$HL_WINE_SESSION/work/$1"
rm -rf "$work"
mkdir -p "$work"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

wine() { timeout -k 5 "${HL_CALL_TIMEOUT:-60}" "$HL_WINE64" "$@"; }
tool() {
  local name="$1"
  shift
  wine "$HL_TEST_TOOLS/hl_$name.exe" "$@"
}
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

readonly saver_key='HKCU\Control Panel\Desktop'
readonly system_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Screen Savers'
readonly own_key='HKCU\Software\Qz\Harbor Lights'
readonly version_key='HKCU\Software\Wine\AppDefaults\harbor-lights.scr'

reg_clear() {
  local key
  for key in "$system_key" "$own_key" "$version_key"; do
    wine reg delete "$key" /f >/dev/null 2>&1 || true
  done
}
reg_dword() { wine reg add "$1" /v "$2" /t REG_DWORD /d "$3" /f >/dev/null; }
# The stored value of UseMirrors as "REG_DWORD 0x1", or "none".
use_mirrors() {
  local out
  if out="$(wine reg query "$own_key" /v UseMirrors 2>/dev/null)"; then
    awk '$1 == "UseMirrors" { print $2, $3 }' <<<"$out" | tr -d '\r'
  else
    echo none
  fi
}

# The saver in the background, under timeout; its PID in $saver.
saver=""
start_saver() {
  timeout -k 5 120 "$HL_WINE64" "$program" "$@" >"$work/saver.out" 2>&1 &
  saver=$!
}
running() { [ -n "$saver" ] && kill -0 "$saver" 2>/dev/null; }
# Waits up to $1 seconds for the saver to end; its status in $status.
status=""
wait_saver() {
  local deadline=$((SECONDS + $1))
  while running && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
  if running; then
    status="still running"
    return 1
  fi
  status=0
  wait "$saver" || status=$?
  saver=""
}
end_saver() {
  if running; then
    kill "$saver" 2>/dev/null || true
    wait "$saver" 2>/dev/null || true
  fi
  saver=""
}
trap end_saver EXIT

# The program, copied into this case's folder: a PASSWORD.CPL beside it is
# the first one it loads.
program="$work/harbor-lights.scr"
cp "$HL_SCR" "$program"

# xdotool gives up with BadWindow when a window it is looking at goes away
# under it (the previous saver's, still being torn down): look again.
saver_x_window() {
  local attempt window
  for attempt in 1 2 3 4 5; do
    window="$(timeout 30 xdotool search --sync --onlyvisible --name '^SaverWindow$' 2>/dev/null | head -1)"
    if [ -n "$window" ]; then
      echo "$window"
      return 0
    fi
    sleep 0.5
  done
  return 1
}
key_to_saver() {
  local window
  window="$(saver_x_window)" || return 1
  timeout 10 xdotool windowfocus --sync "$window" key "$1"
}
pointer_home() {
  timeout 10 xdotool mousemove 512 384
  sleep 0.2
}
move() { timeout 10 xdotool mousemove_relative -- "$1" "$2"; }

# Starts the full-screen saver with the pointer at the screen's centre and
# waits until its window covers the screen.
start_full_screen() {
  pointer_home
  start_saver /s
  tool send_to_saver wait || fail "the saver's window did not come up as designed"
  saver_x_window >/dev/null || fail "no X window named SaverWindow"
  sleep 0.5
}

# After $1, what the case just did: the saver still runs a moment later, or
# it has ended with status 0.
expect_kept() {
  sleep 1.5
  running || fail "the saver ended after $1"
}
expect_ended() {
  wait_saver 10 || true
  [ "$status" = 0 ] || fail "after $1 the saver: $status"
}

case_full_screen_draws_and_a_key_ends_it() {
  reg_clear
  start_full_screen
  # The first frames take a moment under Wine; look until they show.
  local shot="$work/screen.ppm" ok=""
  for _ in $(seq 20); do
    timeout 20 import -window root -depth 8 "ppm:$shot"
    if tool frame_check "$(windows_path "$shot")" >"$work/frame_check.txt"; then
      ok=1
      break
    fi
    running || break
    sleep 0.5
  done
  cat "$work/frame_check.txt"
  [ -n "$ok" ] || fail "no kaleidoscope on the screen; screenshot kept at $shot"
  running || fail "the saver ended on its own"
  key_to_saver a || fail "xdotool could not send a key"
  expect_ended "a key"
}

case_mouse_travel_of_50_keeps_it_51_ends_it() {
  reg_clear
  local row dx dy
  # dx dy of the first move (exactly the threshold), then the one pixel more.
  for row in "50 -50 1 0" "-50 50 0 1" "0 -50 0 -1"; do
    read -r dx dy ex ey <<<"$row"
    start_full_screen
    move "$dx" "$dy"
    expect_kept "travel ($dx, $dy)"
    move "$ex" "$ey"
    expect_ended "travel ($((dx + ex)), $((dy + ey)))"
    end_saver
  done
}

# Buttons and keys: what ends the saver, and what it does not watch (Alt
# keys and F10 are system keys; Alt+F4's SC_CLOSE is swallowed; the wheel is
# not a button). A row that keeps the saver then checks that a key still
# ends it.
case_buttons_and_keys() {
  reg_clear
  local row what ends window
  for row in "click 1:yes" "click 3:yes" "click 2:yes" "key alt+F4:no" "key alt+a:no" "key F10:no" "click 4:no"; do
    what="${row%%:*}"
    ends="${row##*:}"
    start_full_screen
    window="$(saver_x_window)"
    # shellcheck disable=SC2086
    timeout 10 xdotool windowfocus --sync "$window" $what || fail "xdotool $what"
    if [ "$ends" = yes ]; then
      expect_ended "$what"
    else
      expect_kept "$what"
      key_to_saver a
      expect_ended "a key after $what"
    fi
    end_saver
  done
}

case_mouse_threshold_from_the_registry() {
  reg_clear
  reg_dword "$system_key" "Mouse Threshold" 200
  start_full_screen
  move 150 -200
  expect_kept "travel of 200 with a threshold of 200"
  move 51 0
  expect_ended "travel of 201 with a threshold of 200"
  end_saver
  reg_dword "$system_key" "Mouse Threshold" 0
  start_full_screen
  move 1 0
  expect_ended "one pixel with a threshold of 0"
}

# Where the system is not of the NT family, a close after the password delay
# asks PASSWORD.CPL; within the delay it never asks. Wine reports the
# Windows 98 family for this program when told to.
case_password_delay_from_the_registry() {
  reg_clear
  cp "$HL_TEST_TOOLS/PASSWORD.CPL" "$work/"
  HL_PASSWORD_LOG="$(windows_path "$work/password.log")"
  export HL_PASSWORD_LOG
  wine reg add "$version_key" /v Version /t REG_SZ /d win98 /f >/dev/null

  # Delay 600 s: the close goes through at once, nothing is asked.
  reg_dword "$system_key" "Password Delay" 600
  export HL_PASSWORD_ANSWER=0
  start_full_screen
  key_to_saver a
  expect_ended "a key within the password delay"
  [ ! -s "$work/password.log" ] || fail "a password was asked within the delay"

  # Delay 0: the close asks; a refused password keeps the saver, and the
  # next input asks again.
  reg_dword "$system_key" "Password Delay" 0
  start_full_screen
  sleep 0.2
  key_to_saver a
  expect_kept "a refused password"
  local asked
  asked="$(grep -c asked "$work/password.log" 2>/dev/null || true)"
  [ "${asked:-0}" -ge 1 ] || fail "no password was asked after the delay"
  # An accepted password ends it.
  end_saver
  export HL_PASSWORD_ANSWER=1
  start_full_screen
  sleep 0.2
  key_to_saver a
  expect_ended "an accepted password"

  # On the NT family nothing is asked, whatever the delay.
  wine reg delete "$version_key" /f >/dev/null
  : >"$work/password.log"
  export HL_PASSWORD_ANSWER=0
  start_full_screen
  sleep 0.2
  key_to_saver a
  expect_ended "a key on the NT family"
  [ ! -s "$work/password.log" ] || fail "a password was asked on the NT family"
}

case_close_from_another_program_is_ignored() {
  reg_clear
  # Were SC_SCREENSAVE passed on to the system, this is the saver it would start.
  wine reg add "$saver_key" /v SCRNSAVE.EXE /t REG_SZ /d "$(windows_path "$program")" /f >/dev/null
  start_full_screen
  tool send_to_saver close || fail "the saver did not ignore another program's close"
  running || fail "the saver ended"
  key_to_saver a
  expect_ended "a key after the ignored close"
  wine reg delete "$saver_key" /v SCRNSAVE.EXE /f >/dev/null 2>&1 || true
}

case_preview_child_lives_with_its_host() {
  reg_clear
  local size
  for size in "152 112" "200 150"; do
    # shellcheck disable=SC2086
    tool preview_host "$(windows_path "$program")" $size || fail "preview in a ${size/ /x} host"
  done
}

# The PID of the newest Linux process whose command line matches $1 (the Wine
# process of the program itself, not the timeout that started it), or nothing.
newest_pid() {
  local pid command pattern="$1" newest="" newest_start=-1 start
  for pid in /proc/[0-9]*; do
    { command="$(tr '\0' ' ' <"$pid/cmdline")"; } 2>/dev/null || continue
    [[ "$command" =~ $pattern ]] || continue
    start="$(awk '{ sub(/^.*\) /, ""); print $20 }' "$pid/stat" 2>/dev/null)" || continue
    if [ -n "$start" ] && [ "$start" -gt "$newest_start" ]; then
      newest="${pid#/proc/}"
      newest_start="$start"
    fi
  done
  echo "$newest"
}
readonly preview_pattern='harbor-lights\.scr.* /p [0-9]'
readonly saver_pattern='^[^ ]*harbor-lights\.scr /s'
# The processor time (user + system, in clock ticks) process $1 has used so
# far, or "gone".
ticks_of() {
  local ticks
  ticks="$(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/${1:-none}/stat" 2>/dev/null)" || ticks=""
  echo "${ticks:-gone}"
}

# While the preview's host is hidden the preview draws nothing: its processor
# time in that phase is near zero beside the phases in which it is shown.
# The figures are printed; the check compares the phases with each other.
case_preview_rests_while_its_host_is_hidden() {
  reg_clear
  local out="$work/phases.txt" seen="" line name pid=""
  declare -A at=()
  : >"$out"
  tool preview_host "$(windows_path "$program")" 800 600 phases >"$out" 2>&1 &
  local host=$!
  while kill -0 "$host" 2>/dev/null || [ -z "$seen" ]; do
    while read -r line; do
      line="${line%$'\r'}"
      name="${line#phase }"
      [ "$line" != "$name" ] || continue
      [ -n "${at[$name]:-}" ] && continue
      # One process throughout: the preview this host started.
      [ -n "$pid" ] || pid="$(newest_pid "$preview_pattern")"
      at[$name]="$(ticks_of "$pid")"
      seen=1
    done <"$out"
    kill -0 "$host" 2>/dev/null || break
    sleep 0.2
  done
  wait "$host" || fail "the preview host: $(grep FAIL "$out" || true)"
  for name in shown hidden shown-again end; do
    if ! [[ "${at[$name]:-}" =~ ^[0-9]+$ ]]; then
      fail "the preview's processor time at the phase $name was not measured (${at[$name]:-no line})"
      return
    fi
  done
  local shown=$((at[hidden] - at[shown])) hidden=$((at[shown-again] - at[hidden]))
  local again=$((at[end] - at[shown-again]))
  echo "preview CPU over 4 s each (clock ticks of $(getconf CLK_TCK)/s): shown $shown, hidden $hidden, shown again $again"
  [ "$shown" -gt 0 ] || fail "the shown preview used no processor time; nothing was measured"
  [ $((hidden * 4)) -le "$shown" ] || fail "the hidden preview used $hidden ticks, the shown one $shown"
  [ $((hidden * 4)) -le "$again" ] || fail "the preview did not draw again once shown ($again ticks)"
}

# The pixels that differ between two screenshots of the root window taken a
# second apart, the first as $work/$1.png; "none" when a screenshot failed.
screen_change() {
  local count
  if timeout 30 import -window root "$work/$1.png" && sleep 1 &&
     timeout 30 import -window root "$work/$1-later.png" &&
     count="$(compare -metric AE "$work/$1.png" "$work/$1-later.png" null: 2>&1)"; then
    echo "$count"
  elif [[ "$count" =~ ^[0-9.e+]+$ ]]; then
    echo "$count"  # compare's status is 1 when the pictures differ
  else
    echo none
  fi
}

# With the display off, and in a disconnected session, the full-screen saver
# draws nothing (the screen stands still) and uses next to no processor time;
# when the display comes on again, or the session is connected again, the
# animation goes on at once. The figures are printed; the check is the screen.
case_display_off_and_a_disconnected_session_draw_nothing() {
  reg_clear
  start_full_screen
  local row phase command expect changed before after started
  local figures="" pid
  pid="$(newest_pid "$saver_pattern")"
  # phase, what the saver is told first, whether the screen moves meanwhile.
  for row in "shown - moves" "display-off display-off still" "display-on display-on moves" \
             "disconnected disconnect still" "connected connect moves"; do
    read -r phase command expect <<<"$row"
    if [ "$command" != - ]; then
      tool send_to_saver "$command" || fail "the saver was not told $command"
    fi
    sleep 0.5  # a frame under way is finished
    started=$(date +%s.%N)
    before="$(ticks_of "$pid")"
    changed="$(screen_change "$phase")"
    after="$(ticks_of "$pid")"
    [[ "$before$after" =~ ^[0-9]+$ ]] || { fail "the saver's process is gone while $phase"; break; }
    figures="$figures $phase $((after - before)) in $(awk -v s="$started" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }') s,"
    echo "$phase: $changed pixels changed in 1 s"
    running || fail "the saver ended in the phase $phase"
    if [ "$changed" = none ]; then
      fail "no screenshots while $phase"
    elif [ "$expect" = still ]; then
      awk -v n="$changed" 'BEGIN { exit !(n + 0 == 0) }' || fail "the screen changed while $phase ($changed pixels)"
    else
      awk -v n="$changed" 'BEGIN { exit !(n + 0 > 1000) }' || fail "the screen stood still while $phase ($changed pixels)"
    fi
  done
  echo "saver CPU (clock ticks of $(getconf CLK_TCK)/s):${figures%,}"
  key_to_saver a || fail "xdotool could not send a key"
  expect_ended "a key"
}

case_bare_preview_and_unknown_switch_end_at_once() {
  reg_clear
  local args started
  # A preview without a window to draw in, and switches that run nothing.
  for args in "/p" "/P 0" "/l:" "/x" "-" "/"; do
    started=$SECONDS
    # shellcheck disable=SC2086
    start_saver $args
    if ! wait_saver 15; then
      fail "'$args' still runs after 15 s"
      end_saver
      continue
    fi
    [ "$status" = 0 ] || fail "'$args' ended with status $status"
    echo "'$args': status $status after $((SECONDS - started)) s"
  done
}

case_change_password_ends_quietly() {
  reg_clear
  local args
  for args in "/a 42" "/A" "-a:0"; do
    # shellcheck disable=SC2086
    start_saver $args
    wait_saver 15 || { fail "'$args' still runs after 15 s"; end_saver; continue; }
    [ "$status" = 0 ] || fail "'$args' ended with status $status"
    [ ! -s "$work/saver.out" ] || fail "'$args' printed: $(cat "$work/saver.out")"
  done
}

# Runs the dialog with /c and answers it with the inspector; the option the
# dialog showed is left in $shown.
shown=""
dialog() {
  local action="$1" out
  start_saver /c
  out="$(tool dialog_inspector "$@")" || fail "dialog inspector, $action: $out"
  shown="$(sed -n 's/^checked=//p' <<<"$out" | tr -d '\r')"
  wait_saver 10 || true
  [ "$status" = 0 ] || fail "/c after $action: $status"
  end_saver
}

case_config_dialog_layout() {
  reg_clear
  dialog layout "$(windows_path "$program")"
  [ "$(use_mirrors)" = none ] || fail "the layout check's Cancel wrote $(use_mirrors)"
}

case_config_dialog_ok_writes_the_option() {
  reg_clear
  local row action want_shown want_stored
  # action, the option shown when the dialog opens, what is stored after.
  for row in "ok 1 REG_DWORD_0x1" "toggle-ok 1 REG_DWORD_0x0" "cancel 0 REG_DWORD_0x0" \
             "ok 0 REG_DWORD_0x0" "toggle-ok 0 REG_DWORD_0x1" "cancel 1 REG_DWORD_0x1"; do
    read -r action want_shown want_stored <<<"$row"
    dialog "$action"
    [ "$shown" = "$want_shown" ] || fail "$action: the dialog showed $shown, not $want_shown"
    [ "$(use_mirrors)" = "${want_stored//_0x/ 0x}" ] || fail "$action: stored $(use_mirrors), not ${want_stored//_0x/ 0x}"
  done
}

case_config_dialog_cancel_escape_and_close_write_nothing() {
  local action
  for action in cancel escape close; do
    reg_clear
    dialog "$action"
    [ "$(use_mirrors)" = none ] || fail "$action wrote $(use_mirrors)"
    # With a stored 0 the option shows cleared; escape and close flip it
    # first, so a save would store 1.
    reg_dword "$own_key" UseMirrors 0
    dialog "$action"
    [ "$shown" = 0 ] || fail "$action: a stored 0 showed as $shown"
    [ "$(use_mirrors)" = "REG_DWORD 0x0" ] || fail "$action changed the stored 0 to $(use_mirrors)"
  done
}

# The share (0 to 1) of a screenshot's pixels that are clearly green, as
# none of the built-in pictures is.
green_share() {
  convert "$1" -resize 256x192 -fx '(g - r > 0.25 && g - b > 0.25) ? 1 : 0' -format '%[fx:mean]' info:
}

# "PictureFolder" names a folder outside the code page, stored as Unicode
# (REG_SZ written wide). The full-screen saver shows the green pictures found
# there, as a kaleidoscope; the dialog's OK then stores the option and leaves the folder's value
# byte for byte as it was.
case_pictures_from_a_folder_outside_the_code_page() {
  reg_clear
  local folder="$WINEPREFIX/drive_c/Bilder Łódź 日本" i share
  rm -rf "$folder"
  mkdir -p "$folder"
  for i in 1 2 3 4; do
    # Green with white stripes: the kaleidoscope shows in the screenshot too.
    convert -size 256x256 xc:'#10e020' -fill white \
      -draw 'rectangle 0,0 255,15' -draw 'rectangle 0,64 255,79' -draw 'rectangle 0,128 255,143' \
      -draw 'rectangle 0,192 255,207' "$folder/grün $i.jpg"
  done
  tool picture_folder_value set || fail "cannot store the folder's name"

  start_full_screen
  for _ in $(seq 20); do
    timeout 20 import -window root "$work/pictures.png"
    share="$(green_share "$work/pictures.png")"
    convert "$work/pictures.png" -depth 8 "ppm:$work/pictures.ppm"
    awk -v s="$share" 'BEGIN { exit !(s >= 0.3) }' &&
      tool frame_check "$(windows_path "$work/pictures.ppm")" >"$work/frame_check.txt" && break
    running || break
    sleep 0.5
  done
  cat "$work/frame_check.txt"
  echo "green share of the screen: $share; screenshot: $work/pictures.png"
  awk -v s="$share" 'BEGIN { exit !(s >= 0.3) }' || fail "the folder's pictures are not on the screen"
  tool frame_check "$(windows_path "$work/pictures.ppm")" >/dev/null || fail "no kaleidoscope on the screen"
  key_to_saver a || fail "xdotool could not send a key"
  expect_ended "a key"

  # The dialog, themed through the manifest, photographed before its answer.
  reg_dword "$own_key" UseMirrors 0
  start_saver /c
  local dialog_window
  dialog_window="$(timeout 30 xdotool search --sync --onlyvisible --name '^Config dialog$' | head -1)" ||
    fail "no dialog window"
  sleep 1
  [ -z "$dialog_window" ] || timeout 20 import -window "$dialog_window" "$work/dialog.png" || fail "no screenshot of the dialog"
  echo "dialog screenshot: $work/dialog.png"
  tool dialog_inspector toggle-ok || fail "the dialog did not take the option and OK"
  wait_saver 10 || true
  [ "$status" = 0 ] || fail "/c after OK: $status"
  end_saver
  [ "$(use_mirrors)" = "REG_DWORD 0x1" ] || fail "OK stored $(use_mirrors), not the option it showed"
  tool picture_folder_value check || fail "OK changed the folder's value"
  rm -rf "$folder"
}

# The picture row of the dialog. $1: a folder under the prefix's C: drive (Linux
# name); prints its Windows name with %uXXXX escapes for the probes.
escaped_c_path() {
  python3 -c 'import sys; print("C:\\" + "".join(c if ord(c) < 128 else "%%u%04x" % ord(c) for c in sys.argv[1].replace("/", "\\")))' "$1"
}
# A folder under C: with `count` JPEG pictures in it (and a note that is none).
picture_folder() {
  local folder="$WINEPREFIX/drive_c/$1" i
  rm -rf "$folder"
  mkdir -p "$folder"
  for ((i = 1; i <= $2; i++)); do convert -size 64x64 xc:'#10e020' "$folder/bild $i.jpg"; done
  echo note >"$folder/liesmich.txt"
}

# What the row shows when the dialog opens: the stored folder (one outside
# the code page, one too long for the field), the built-in pictures without
# one, and a notice for a folder that is gone or has no JPEG in it. Cancel
# leaves the value as it was.
case_config_dialog_picture_row_shows_the_stored_folder() {
  reg_clear
  picture_folder 'Bilder Łódź 日本' 2
  picture_folder 'Bilder Łódź 日本/2026/Sommer am Meer mit der ganzen Familie/Ausgewählte Bilder für den Schoner' 1
  picture_folder 'Leer' 0
  rm -rf "$WINEPREFIX/drive_c/Fort"
  local row stored notice
  # The stored folder ("none": no value), what the notice line says.
  for row in "none|none" "Bilder Łódź 日本|none" \
             "Bilder Łódź 日本/2026/Sommer am Meer mit der ganzen Familie/Ausgewählte Bilder für den Schoner|none" \
             "Fort|unusable" "Leer|unusable"; do
    IFS='|' read -r stored notice <<<"$row"
    if [ "$stored" = none ]; then
      wine reg delete "$own_key" /v PictureFolder /f >/dev/null 2>&1 || true
      dialog show - "$notice"
      tool picture_folder_value absent || fail "Cancel stored a folder"
      continue
    fi
    tool picture_folder_value set "$(escaped_c_path "$stored")" || fail "cannot store $stored"
    if [ "$stored" != "${stored#*Schoner}" ] || [ "$notice" = unusable ]; then
      # A photograph for the eye: the long folder shortened with an ellipsis,
      # and a notice line, inside the dialog.
      start_saver /c
      local window out shot="$work/dialog-${stored//[^A-Za-z]/}.png"
      window="$(timeout 30 xdotool search --sync --onlyvisible --name '^Config dialog$' | head -1)" || fail "no dialog window"
      sleep 1
      [ -z "$window" ] || timeout 20 import -window "$window" "$shot" || fail "no screenshot of the dialog"
      echo "dialog screenshot: $shot"
      out="$(tool dialog_inspector show "$(escaped_c_path "$stored")" "$notice")" || fail "$stored: $out"
      echo "$out" | grep '^notice=' || true
      wait_saver 10 || true
      end_saver
    else
      dialog show "$(escaped_c_path "$stored")" "$notice"
    fi
    tool picture_folder_value check "$(escaped_c_path "$stored")" || fail "Cancel changed the stored $stored"
  done
  rm -rf "$WINEPREFIX/drive_c/Bilder Łódź 日本" "$WINEPREFIX/drive_c/Leer"
}

# Browse opens the system's folder picker, in the folder in use, else (none,
# or one that is gone) in the user's Pictures folder; the folder taken there
# and OK is stored exactly (a name outside the code page included), Cancel
# stores nothing, and the built-in pictures take the value out.
case_config_dialog_browse_and_built_in_store_the_choice() {
  reg_clear
  picture_folder 'Bilder Łódź 日本' 1
  picture_folder 'Andere Bilder' 1
  # The prefix's Pictures is a link to the Linux home, whose listing can
  # keep the picker busy: a small folder of its own takes its place.
  local pictures
  for pictures in "$WINEPREFIX"/drive_c/users/*/Pictures; do
    if [ -L "$pictures" ]; then rm "$pictures" && mkdir "$pictures"; fi
  done
  local unicode other
  unicode="$(escaped_c_path 'Bilder Łódź 日本')"
  other="$(escaped_c_path 'Andere Bilder')"
  dialog browse "$unicode" ok
  tool picture_folder_value check "$unicode" || fail "Browse and OK did not store the folder taken"
  [ "$(use_mirrors)" = "REG_DWORD 0x1" ] || fail "Browse and OK stored the option as $(use_mirrors)"
  dialog show "$unicode" none
  dialog browse "$unicode" start
  dialog browse "$other" cancel
  tool picture_folder_value check "$unicode" || fail "Cancel after Browse changed the folder"
  dialog builtin-ok
  tool picture_folder_value absent || fail "the built-in pictures left a value"
  dialog show - none
  dialog browse pictures start
  tool picture_folder_value set 'C:\Fort' || fail "cannot store a folder that is gone"
  dialog browse pictures start
  tool picture_folder_value check 'C:\Fort' || fail "Cancel after Browse changed the folder that is gone"
  rm -rf "$WINEPREFIX/drive_c/Bilder Łódź 日本" "$WINEPREFIX/drive_c/Andere Bilder"
}

# The installer, on the session's prefix (fresh for each run).
readonly uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
readonly system32="$WINEPREFIX/drive_c/windows/system32"
# msiexec's status for "$@", silent.
msiexec_status() {
  local result=0
  HL_CALL_TIMEOUT=180 wine msiexec "$@" /qn >"$work/msiexec.out" 2>&1 || result=$?
  echo "$result"
}
# The installed-programs entries named harbor-lights, as "VERSION PUBLISHER"
# one a line: what Apps & features lists.
listed() {
  wine reg query "$uninstall_key" /s 2>/dev/null | tr -d '\r' | awk '
    function flush() { if (name == "harbor-lights") print version, publisher; name = version = publisher = "" }
    /^HKEY_/ { flush() }
    $1 == "DisplayName" { name = $3 }
    $1 == "DisplayVersion" { version = $3 }
    $1 == "Publisher" { publisher = $3 }
    END { flush() }'
}
# The product icon published for Apps & features, as the file it names.
product_icon() {
  wine reg query 'HKLM\Software\Classes\Installer\Products' /s 2>/dev/null | tr -d '\r' |
    awk '$1 == "ProductIcon" { print $3 }'
}

# A silent install puts the very file that was built into System32 and lists
# the product with its version; a newer package replaces an older one, an
# older one is refused over a newer; uninstalling removes the file and the
# entry and leaves the user's settings.
case_installer_installs_upgrades_and_uninstalls() {
  reg_clear
  : "${HL_MSI:?}" "${HL_OLD_MSI:?}"
  local new old status
  new="$(windows_path "$HL_MSI")"
  old="$(windows_path "$HL_OLD_MSI")"
  reg_dword "$own_key" UseMirrors 0
  wine reg delete "$saver_key" /v SCRNSAVE.EXE /f >/dev/null 2>&1 || true
  [ -z "$(listed)" ] || fail "harbor-lights is listed before any install: $(listed)"

  status="$(msiexec_status /i "$old")"
  [ "$status" = 0 ] || fail "installing the older package: status $status"
  [ "$(listed)" = "0.9.0 Qz" ] || fail "after the older package the list shows '$(listed)'"

  status="$(msiexec_status /i "$new")"
  [ "$status" = 0 ] || fail "installing ${HL_MSI##*/} over the older: status $status"
  [ "$(listed)" = "${HL_VERSION:?} Qz" ] || fail "after the upgrade the list shows '$(listed)', not the one new entry"
  cmp -s "$HL_SCR" "$system32/harbor-lights.scr" || fail "System32 does not hold the very .scr that was built"
  local icon
  icon="$(product_icon)"
  [ -n "$icon" ] || fail "no product icon is published"

  status="$(msiexec_status /i "$old")"
  [ "$status" != 0 ] || fail "the older package installed over the newer"
  [ "$(listed)" = "$HL_VERSION Qz" ] || fail "after a refused downgrade the list shows '$(listed)'"
  cmp -s "$HL_SCR" "$system32/harbor-lights.scr" || fail "a refused downgrade changed the file"
  wine reg query "$saver_key" /v SCRNSAVE.EXE >/dev/null 2>&1 && fail "the installer chose the saver unasked"

  status="$(msiexec_status /x "$new")"
  [ "$status" = 0 ] || fail "uninstalling: status $status"
  [ ! -e "$system32/harbor-lights.scr" ] || fail "the .scr is still in System32"
  [ -z "$(listed)" ] || fail "still listed after uninstalling: $(listed)"
  [ -z "$(product_icon)" ] || fail "the product icon is still published"
  [ "$(use_mirrors)" = "REG_DWORD 0x0" ] || fail "uninstalling changed the user's settings: $(use_mirrors)"
}

# SETASSAVER=1 makes it the installing user's saver; without it the choice is
# left alone. Uninstalling never takes a choice away.
case_installer_makes_it_the_saver_only_when_asked() {
  : "${HL_MSI:?}"
  local new status chosen
  new="$(windows_path "$HL_MSI")"
  wine reg delete "$saver_key" /v SCRNSAVE.EXE /f >/dev/null 2>&1 || true
  status="$(msiexec_status /i "$new" SETASSAVER=1)"
  [ "$status" = 0 ] || fail "installing with SETASSAVER=1: status $status"
  chosen="$(wine reg query "$saver_key" /v SCRNSAVE.EXE 2>/dev/null | tr -d '\r' | awk '$1 == "SCRNSAVE.EXE" { print $3 }')"
  [ "${chosen,,}" = 'c:\windows\system32\harbor-lights.scr' ] || fail "SETASSAVER=1 chose '$chosen'"
  status="$(msiexec_status /x "$new")"
  [ "$status" = 0 ] || fail "uninstalling: status $status"
  wine reg query "$saver_key" /v SCRNSAVE.EXE >/dev/null 2>&1 || fail "uninstalling took the saver choice away"
  [ ! -e "$system32/harbor-lights.scr" ] || fail "the .scr is still in System32"
  wine reg delete "$saver_key" /v SCRNSAVE.EXE /f >/dev/null 2>&1 || true
}

# A screenshot of the whole X screen as $work/$1.png, and each monitor's part
# (the rest of the arguments, as WIDTHxHEIGHT+X+Y) checked for a kaleidoscope
# about its centre, until all show one.
monitors_show_kaleidoscopes() {
  local name="$1" ok="" i
  shift
  for _ in $(seq 10); do
    timeout 20 import -window root "$work/$name.png"
    ok=1
    i=0
    for geometry in "$@"; do
      convert "$work/$name.png" -crop "$geometry" +repage -depth 8 "ppm:$work/$name-$i.ppm"
      tool frame_check "$(windows_path "$work/$name-$i.ppm")" >"$work/$name-$i.txt" || ok=""
      i=$((i + 1))
    done
    [ -n "$ok" ] && break
    running || break
    sleep 0.5
  done
  cat "$work/$name"-*.txt
  echo "screenshot: $work/$name.png"
  [ -n "$ok" ]
}

case_every_monitor_shows_a_kaleidoscope() {
  reg_clear
  start_full_screen
  monitors_show_kaleidoscopes both-monitors 1024x768+0+0 1024x768+1024+0 || fail "not every monitor shows a kaleidoscope; see $work"
  key_to_saver a || fail "xdotool could not send a key"
  expect_ended "a key"
}

# The first monitor's mode changes under the running saver, as the display
# settings change it: the second monitor moves along, and the pointer with
# it. A display change is no input: the saver keeps running, covers the new
# virtual screen and centres a kaleidoscope on each monitor again.
case_a_display_change_is_followed() {
  reg_clear
  # The later cases find the first monitor as they expect it, whatever happens here.
  trap 'end_saver; tool change_display 1024 768 >/dev/null || true' EXIT
  start_full_screen
  tool change_display 800 600 || fail "the system did not take 800x600"
  tool send_to_saver follow || fail "the window did not follow the change to 800x600"
  running || fail "the saver ended on the display change"
  monitors_show_kaleidoscopes smaller-first-monitor 800x600+0+0 1024x768+800+0 ||
    fail "not every monitor shows a kaleidoscope after the change to 800x600"
  tool change_display 1024 768 || fail "the system did not take 1024x768 again"
  tool send_to_saver follow || fail "the window did not follow the change back"
  running || fail "the saver ended on the change back"
  monitors_show_kaleidoscopes first-monitor-again 1024x768+0+0 1024x768+1024+0 ||
    fail "not every monitor shows a kaleidoscope after the change back"
  key_to_saver a || fail "xdotool could not send a key"
  expect_ended "a key"
}

case_resources_in_the_built_file() {
  tool resource_inspector "$(windows_path "$program")" || fail "the resources differ from the design"
}

name="case_$1"
if ! declare -F "$name" >/dev/null; then
  echo "saver_cases.sh: no case $1" >&2
  exit 2
fi
"$name"
if [ "$failures" -ne 0 ]; then
  echo "$1: $failures failed checks (files in $work)"
  exit 1
fi
echo "$1: passed"
