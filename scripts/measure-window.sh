#!/bin/bash
# Idle CPU and peak memory of the game in a real window under Xvfb.
#
# usage: scripts/measure-window.sh BUILD_DIR [IDLE_SECONDS] [SETTLE_SECONDS]
#
# Starts Xvfb and openbox on a free display :6x, copies BUILD_DIR/demo to a
# temporary folder, runs BUILD_DIR/tovo there with HOME and the XDG folders
# (runtime folder too, so other running copies do not count) in that folder and the dummy audio driver, waits SETTLE_SECONDS
# (default 15) for the menus to come up, then reads the process's CPU time
# from /proc over IDLE_SECONDS (default 30). Prints idle CPU in percent of one
# core, the same per thread (main, the SDL audio thread, the cursor thread and
# the rest together: the music feeder after loading) and the peak resident
# memory (VmHWM). TOVO_PRESENT is passed through;
# DEMO=DIR takes the game folder from DIR instead of BUILD_DIR/demo.
# With TOVO_SESSION=autoplay, it plays the whole game with the autoplay player
# (TOVO_AUTOPLAY=1) instead and prints the session's peak memory; with
# TOVO_SESSION=script, it clicks about the screens with xdotool before the
# idle measurement; with TOVO_SESSION=menu, once the settle time has passed
# (let it cover the splashes: 15 s), it clicks "Click to start", gives the
# first player a name and measures at the main menu; with TOVO_SESSION=map,
# it goes on to the map (nothing moves on either once they have come in).
set -euo pipefail
build=${1:?usage: measure-window.sh BUILD_DIR [IDLE_SECONDS] [SETTLE_SECONDS]}
idle=${2:-30}
settle=${3:-15}
for tool in Xvfb openbox xprop xdotool; do
    command -v $tool >/dev/null ||
        { echo "missing $tool (install with TOVO_MEASURE_DEPS=1 scripts/install-deps.sh)" >&2; exit 1; }
done
build=$(cd "$build" && pwd)
tmp=$(mktemp -d)
pids=()
cleanup() {
    [ -n "${KEEP_LOG:-}" ] && cp "$tmp/log" "$KEEP_LOG" 2>/dev/null || true
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT
. "$(dirname "$0")/x-session.sh"
start_x_session 6
cp -r "${DEMO:-$build/demo}" "$tmp/game"
mkdir -p "$tmp/home" "$tmp/config" "$tmp/data" "$tmp/cache" "$tmp/run"
chmod 700 "$tmp/run"
if [ "${TOVO_SESSION:-}" = autoplay ]; then
    # The whole game played by the autoplay player; the peak memory of the
    # session once it ends.
    (cd "$tmp/game" && env DISPLAY=$display SDL_AUDIODRIVER=dummy HOME="$tmp/home" \
        XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache" \
        XDG_RUNTIME_DIR="$tmp/run" TOVO_AUTOPLAY=1 \
        /usr/bin/time -f "session: %e s, exit %x, peak RSS %M kB" \
        "$build/tovo" -changedir="$tmp/game" >"$tmp/log" 2>&1) || true
    tail -n 3 "$tmp/log"
    exit 0
fi
start=$(date +%s.%N)
(cd "$tmp/game" && exec env DISPLAY=$display SDL_AUDIODRIVER=dummy HOME="$tmp/home" \
    XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache" XDG_RUNTIME_DIR="$tmp/run" \
    "$build/tovo" -changedir="$tmp/game" >"$tmp/log" 2>&1) &
game=$!
pids+=($game)
wid=$(DISPLAY=$display timeout 30 xdotool search --sync --onlyvisible --pid "$game" 2>/dev/null | head -1 || true)
shown=$(date +%s.%N)
echo "window shown after $(echo "$shown - $start" | bc) s (path: ${TOVO_PRESENT:-auto})"
sleep "$settle"
if [ "${TOVO_SESSION:-}" = script ] && [ -n "$wid" ]; then
    # Click about the screen: menus, the map and a level's scene.
    for round in 1 2 3; do
        for xy in "400 300" "400 350" "400 400" "600 500" "200 200" "700 550" "300 450"; do
            DISPLAY=$display xdotool mousemove --window "$wid" $xy click 1 || true
            sleep 1
        done
    done
    sleep 5
fi
if [ "${TOVO_SESSION:-}" = menu ] || [ "${TOVO_SESSION:-}" = map ] && [ -n "$wid" ]; then
    # The pointer to the logical point (x, y) of the 800 x 600 screen, which
    # the window shows letterboxed.
    point() {
        eval "$(DISPLAY=$display xdotool getwindowgeometry --shell "$wid")"
        read -r cx cy < <(awk -v w="$WIDTH" -v h="$HEIGHT" -v x="$X" -v y="$Y" -v lx="$1" -v ly="$2" 'BEGIN {
            s = w / 800 < h / 600 ? w / 800 : h / 600
            printf "%d %d\n", x + (w - 800 * s) / 2 + lx * s, y + (h - 600 * s) / 2 + ly * s }')
        DISPLAY=$display xdotool mousemove "$cx" "$cy"
    }
    click() {
        point "$1" "$2"
        sleep 0.4
        DISPLAY=$display xdotool click 1
    }
    click 400 567 # "Click to start"
    sleep 3
    DISPLAY=$display xdotool type --delay 100 Ann
    DISPLAY=$display xdotool key Return
    sleep 3
    if [ "$TOVO_SESSION" = map ]; then
        click 400 226 # "Play"
        sleep 1
    fi
    # The pointer off the buttons, then time for the screen to come in.
    point 795 595
    sleep 8
fi
ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' /proc/$game/stat; }
# "name ticks" per thread; the main thread is the one whose id is the pid.
threads() {
    for t in /proc/$game/task/*; do
        name=$(cat "$t/comm")
        [ "${t##*/}" = "$game" ] && name=main
        case $name in main|SDLAudio*|tovo-cursor|tovo-loading) ;; *) name=other ;; esac
        echo "$name $(awk '{print $14 + $15}' "$t/stat")"
    done
}
c0=$(cpu); t0=$(date +%s.%N); threads >"$tmp/threads0"
sleep "$idle"
c1=$(cpu); t1=$(date +%s.%N); threads >"$tmp/threads1"
echo "idle CPU over $(printf %.1f "$(echo "$t1 - $t0" | bc)") s: $(echo "scale=3; 100 * ($c1 - $c0) / $ticks / ($t1 - $t0)" | bc) % of a core"
awk -v ticks="$ticks" -v secs="$(echo "$t1 - $t0" | bc)" '
    NR == FNR { before[$1] += $2; next } { after[$1] += $2 }
    END {
        line = "  per thread:"
        for (n in after) line = line sprintf(" %s %.2f %%", n, 100 * (after[n] - before[n]) / ticks / secs)
        print line
    }' "$tmp/threads0" "$tmp/threads1"
grep -E "VmHWM|VmRSS" /proc/$game/status
