#!/bin/bash
# Plays the demo in a virtual X screen and writes screenshots of its screens
# and dialogs plus a contact sheet of them all.
#   scripts/demo-shots.sh [BUILD-DIR] [OUT-DIR]      (defaults: build, demo-shots)
# Needs Xvfb, openbox, xdotool and ImageMagick (import, montage).
set -euo pipefail
build=${1:-build}
out=$(realpath -m "${2:-demo-shots}")
display=:${TOVO_SHOTS_DISPLAY:-93}
work=$(mktemp -d)
mkdir -p "$out" "$work/home"
cp -r "$build/demo" "$work/demo"

Xvfb "$display" -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
sleep 1
DISPLAY=$display openbox >/dev/null 2>&1 &
wm=$!
game=
cleanup() {
    [ -n "$game" ] && kill "$game" 2>/dev/null || true
    kill "$wm" "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

export DISPLAY=$display HOME=$work/home XDG_CONFIG_HOME=$work/home/.config \
    XDG_DATA_HOME=$work/home/.local/share SDL_AUDIODRIVER=dummy
"$build/tovo" -changedir="$work/demo" >"$work/game.log" 2>&1 &
game=$!

# The game is 800 x 600 scaled to the 1024 x 768 screen.
click() { # X Y [SECONDS-TO-WAIT] in game coordinates
    xdotool mousemove $(($1 * 128 / 100)) $(($2 * 128 / 100))
    sleep 0.4
    xdotool click 1
    sleep "${3:-2}"
}
shot() { import -window root "$out/$1.png"; }

sleep 3; shot 01-splash
sleep 6; shot 02-loading
click 400 567 3; shot 03-name
xdotool type Anna; sleep 0.3
click 400 375 2; shot 04-main-menu
click 400 365 2; shot 05-credits
click 400 515 2
click 400 295 2; shot 06-options
xdotool key Escape; sleep 1.5; click 400 420 2
click 400 225 4; shot 07-map
click 705 43 6; shot 08-task
click 400 383 3; shot 09-tip
click 400 383 3; shot 10-level
click 49 563 2; shot 11-game-menu

montage "$out"/[0-9][0-9]-*.png -tile 4x -geometry 512x384+6+6 -title "Tovo's Attic" \
    -background '#333' -fill white "$out/contact-sheet.png"
echo "screenshots and contact-sheet.png in $out"
