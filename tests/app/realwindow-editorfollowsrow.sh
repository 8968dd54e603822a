#!/bin/sh
# The play in a real window behind tst_editorfollowsrow: open row 3, New record, type a title,
# click row 8, answer OK to "Save the current data?", then type into the title the editor
# shows and leave it by a click on row 10 (OK again); the set is read back from the disk
# after each save. VORN_PROGRAM names another program to play (the build before, say).
# Prints what the disk holds and exits 1 when the typing went anywhere but record 8.
# Usage: sh tests/app/realwindow-editorfollowsrow.sh [build folder] [folder for screenshots]
# Needs xvfb, openbox, xdotool and imagemagick; runs the program with a HOME of its own.
set -eu
build=$(cd "${1:-build}" && pwd -P)
work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-realwindow.XXXXXX")
shots=${2:-$work}
mkdir -p "$work/home" "$shots"
"$build/tests/tests_app" -child editorfollowsrow_makeset "$work/rows.ref" 12
export build work shots
xvfb-run -a -s "-screen 0 1280x1024x24" sh -c '
  set -eu
  openbox >/dev/null 2>&1 &
  sleep 1
  HOME=$work/home QT_QPA_PLATFORM=xcb "${VORN_PROGRAM:-$build/bin/vorn}" "$work/rows.ref" >"$work/vorn.log" 2>&1 &
  vorn=$!
  main=$(xdotool search --sync --name "rows")
  xdotool windowmove --sync "$main" 0 0
  xdotool windowsize --sync "$main" 1200 1000
  xdotool windowactivate --sync "$main"
  sleep 1
  # Row 3, opened with Return; then Record > New record.
  xdotool key Down Down Return
  sleep 1
  xdotool key alt+r n
  sleep 1
  # The window at (0, 0), 1200 by 1000: list rows 22 pixels high from y = 98, the record
  # window docked below with its Full Title field at (628, 786).
  row() { echo $((98 + ($1 - 1) * 22 + 11)); }
  xdotool mousemove --sync 628 786 click 1
  xdotool type --delay 20 "Fresh title"
  sleep 0.5
  import -window root "$shots/1-typed.png"
  xdotool mousemove --sync 300 "$(row 8)" click 1
  box=$(xdotool search --sync --name "Current data have been changed")
  sleep 0.5
  import -window root "$shots/2-asked.png"
  # OK stands before the default No.
  xdotool key --window "$box" shift+Tab space
  sleep 1
  import -window root "$shots/3-saved.png"
  "$build/tests/tests_app" -child editorfollowsrow_records "$work/rows.ref" >"$work/after-click.txt"
  # Typing into the title the editor shows, then a click on row 10 leaves the record.
  xdotool mousemove --sync 628 786 click 1
  xdotool key End
  xdotool type --delay 20 " +typed"
  sleep 0.5
  import -window root "$shots/4-typed-again.png"
  xdotool mousemove --sync 300 "$(row 10)" click 1
  box=$(xdotool search --sync --name "Current data have been changed")
  sleep 0.5
  xdotool key --window "$box" shift+Tab space
  sleep 1
  import -window root "$shots/5-left.png"
  "$build/tests/tests_app" -child editorfollowsrow_records "$work/rows.ref" >"$work/after-leaving.txt"
  kill "$vorn"
  wait "$vorn" 2>/dev/null || true
'
echo "After the click (row, authors, title):"
cat "$work/after-click.txt"
echo "After leaving it by a click on row 10:"
cat "$work/after-leaving.txt"
status=0
grep -q "	Fresh title$" "$work/after-click.txt" || { echo "The new record was not stored."; status=1; }
grep -q "^8	Author8 A	Title 8 +typed$" "$work/after-leaving.txt" || { echo "The typing did not reach record 8."; status=1; }
if grep -v "^8	" "$work/after-leaving.txt" | grep -q "+typed"; then
  echo "The typing went into another record:"
  grep "+typed" "$work/after-leaving.txt"
  status=1
fi
[ "$shots" = "$work" ] || rm -rf "$work"
exit $status
