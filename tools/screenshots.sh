#!/usr/bin/env bash
# Makes the pictures in docs/images/ again from the real program, for whenever the interface
# changes: the program runs under the private display and audio server of
# tools/test-services.sh, in a HOME of its own whose saved state puts two built-in references in
# the slots (a bell in A, a low-pass in B), and is driven with real X input as a user would:
#   linear.png   the LINEAR tab measuring both, the pointer on 1 kHz
#   browser.png  the plug-in browser on its REFERENCES tab
#   checks.png   the CHECKS tab after the checks of A and VERIFY THE ANALYSER
#   report.png   the top of the full report's page, in headless Chromium
# Each PNG is rewritten and quantised to stay small. Not a test: nothing here decides a pass or
# a fail, so look at the pictures before committing them.
#   bash tools/screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash tools/setup.sh
bash tools/build.sh >/dev/null
program="$root/build/cmake/juce/CorvaneTrelka_artefacts/Release/Standalone/Corvane Trelka"
images="$root/docs/images"
mkdir -p "$images"

source tools/test-services.sh
scratch=$(mktemp -d)
program_pid=
finish() {
    [ -z "$program_pid" ] || kill "$program_pid" 2>/dev/null || true
    rm -rf "$scratch"
    stop_test_services
}
trap finish EXIT

# The processor's state as JUCE's standalone wrapper keeps it: the XML in JUCE's binary wrapper
# (a magic number, the text's length, the text, a zero byte), written in JUCE's own base 64 (the
# byte count, a dot, then the bits six at a time, lowest first, from its own alphabet).
wrapper_state() {
    perl -e '
        my $xml = join ("", <STDIN>);
        my $data = pack ("a4 V", "VC2!", length ($xml)) . $xml . "\0";
        my $bits = unpack ("b*", $data);
        $bits .= "0" x ((6 - length ($bits) % 6) % 6);
        my $alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
        my $text = length ($data) . ".";
        $text .= substr ($alphabet, oct ("0b" . reverse ($1)), 1) while $bits =~ /(.{6})/g;
        print $text;'
}

slot() {
    echo "<SLOT index=\"$1\"><PLUGIN name=\"Reference\" format=\"Reference\" file=\"builtin:$2\"/><STATE/></SLOT>"
}

# A user who unmuted the input once and left the bench with the bell in A and the low-pass in
# B, at the smallest size and 100 %.
home="$scratch/home"
mkdir -p "$home/.config" "$home/Documents"
state=$(printf '%s' "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <TRELKA version=\"1\">$(slot 0 peak:1000:1:6)$(slot 1 lowpass:10000:0.7071)<UI size=\"0\" scale=\"1\"/></TRELKA>" | wrapper_state)
cat >"$home/.config/Corvane Trelka.settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="shouldMuteInput" val="0"/>
  <VALUE name="filterState" val="$state"/>
</PROPERTIES>
XML

# The finished report is handed to this opener instead of the desktop's: it notes the page.
mkdir -p "$scratch/bin"
cat >"$scratch/bin/xdg-open" <<SH
#!/bin/sh
printf '%s' "\$1" >"$scratch/opened"
SH
chmod +x "$scratch/bin/xdg-open"

(cd "$home" && exec env HOME="$home" PATH="$scratch/bin:$PATH" "$program" >"$scratch/program.log" 2>&1) &
program_pid=$!
window=$(timeout 120 xdotool search --sync --onlyvisible --name '^Corvane Trelka$' | head -n 1)
[ -n "$window" ] || { echo "the program's window did not appear"; cat "$scratch/program.log"; exit 1; }

# The view (1100 x 660) sits in the window below the wrapper's title bar, with a border around.
eval "$(xdotool getwindowgeometry --shell "$window")"
left=$(( (WIDTH - 1100) / 2 ))
top=$(( HEIGHT - 660 - left ))
point() { xdotool mousemove --window "$window" $(( left + $1 )) $(( top + $2 )); }
click() { point "$1" "$2"; xdotool click 1; }

# Waits until the window has looked the same for `quiet` seconds in a row: the workers have
# published what they measure.
settle() {
    local quiet=${1:-3} same=0 last= now
    for _ in $(seq 180); do
        sleep 1
        now=$(import -window "$window" rgb:- | md5sum)
        if [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; fi
        last=$now
        [ "$same" -lt "$quiet" ] || return 0
    done
    echo "the window did not settle"; exit 1
}

shoot() {
    local file="$images/$1"
    import -window "$window" "$scratch/shot.png"
    pngquant --force --strip --speed 1 --quality 60-90 --output "$file" "$scratch/shot.png"
    echo "$file: $(stat -c %s "$file") bytes"
}

# LINEAR: the twins measure both slots as soon as the editor is open; the pointer over 1 kHz
# shows the read-out of both curves there.
settle
point 600 173
sleep 1
shoot linear.png

# The browser, opened with slot key A, on its built-in references.
click 240 22
sleep 1
click 297 60
point 990 360
sleep 1
shoot browser.png
xdotool key Escape

# CHECKS (left of LINEAR, wrapping): the checks of A start by themselves; then the analyser's
# own verification.
xdotool key Left
settle
click 164 593
point 990 360
settle
shoot checks.png

# The full report, fourth in the export menu; the page it opens when it is done.
xdotool key e
sleep 1
xdotool key Down Down Down Down Return
for _ in $(seq 240); do [ -s "$scratch/opened" ] && break; sleep 0.5; done
[ -s "$scratch/opened" ] || { echo "no report page was opened"; cat "$scratch/program.log"; exit 1; }
page=$(cat "$scratch/opened")
mkdir -p "$scratch/chromium"
chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$scratch/chromium" --hide-scrollbars \
    --virtual-time-budget=5000 --window-size=1100,900 --screenshot="$scratch/page.png" "file://$page" >/dev/null 2>&1
pngquant --force --strip --speed 1 --quality 60-90 --output "$images/report.png" "$scratch/page.png"
echo "$images/report.png: $(stat -c %s "$images/report.png") bytes"
