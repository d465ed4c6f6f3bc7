#!/bin/bash
# Start-up time of the game in a real window under Xvfb, splash time aside.
#
# usage: scripts/measure-startup.sh BUILD_DIR [RUNS]
#
# Starts Xvfb and openbox on a free display :7x and runs BUILD_DIR/tovo RUNS
# times (default 5) on a fresh copy of the game folder (DEMO=DIR takes it from
# DIR instead of BUILD_DIR/demo; first start, so no settings or player files;
# the copy keeps the files' times, as an installed game has them) with
# TOVO_TIMINGS=1, which makes the game note its start-up milestones on
# stderr. The game runs on one core: CPU=N picks it (default 0), CPU= lets it
# use all. Each run waits for the loading screen's "Click to start" button and
# the end of the splashes (they wait by design), clicks the button, waits
# until the main menu has faded in and ends the game. TOVO_PRESENT is passed
# through.
#
# Per run it prints, in milliseconds since the process started: main entered,
# main window made, first frame presented (and the processor time the game's
# threads had used by then, which depends little on the machine's load); the
# loading thread's duration; how long the player waited for the button after
# the splashes; and from the click: the main menu made (the fade to black
# before it takes 51 updates by design), the main menu shown (the fade back
# takes another 51).
#
# The start-up figure is the time the player waits that is not by design:
#   first frame presented (process start to the loading screen's first frame)
#   + the wait for the button after the splashes (0 when loading finished
#     while they were shown)
#   + click to main menu shown, less the two fades' 1020 ms (0 when less).
# The last lines give the medians and the load average. Times are wall-clock
# times on a machine that may be shared: compare runs made together.
set -euo pipefail
build=${1:?usage: measure-startup.sh BUILD_DIR [RUNS]}
runs=${2:-5}
for tool in Xvfb openbox xdotool xprop taskset; do
    command -v $tool >/dev/null ||
        { echo "missing $tool (install with TOVO_MEASURE_DEPS=1 scripts/install-deps.sh)" >&2; exit 1; }
done
pin=()
cpu=${CPU-0}
[ -n "$cpu" ] && pin=(taskset -c "$cpu")
build=$(cd "$build" && pwd)
tmp=$(mktemp -d)
pids=()
game=
cleanup() {
    [ -n "$game" ] && kill "$game" 2>/dev/null || true
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT
. "$(dirname "$0")/x-session.sh"
start_x_session 7

# Milliseconds of the first note matching $2 in log $1 (empty when none).
note() { sed -n "s/^timing: \([0-9.]*\) ms $2.*/\1/p" "$1" | head -1; }
# Waits up to $3 seconds for a note matching $2 in log $1.
await() {
    for _ in $(seq $(($3 * 10))); do
        [ -n "$(note "$1" "$2")" ] && return 0
        kill -0 "$game" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

results=()
for run in $(seq "$runs"); do
    dir=$tmp/run$run
    mkdir -p "$dir/home" "$dir/config" "$dir/data" "$dir/cache" "$dir/run"
    chmod 700 "$dir/run"
    cp -a "${DEMO:-$build/demo}" "$dir/game"
    log=$dir/log
    (cd "$dir/game" && exec env DISPLAY=$display SDL_AUDIODRIVER=dummy HOME="$dir/home" \
        XDG_CONFIG_HOME="$dir/config" XDG_DATA_HOME="$dir/data" XDG_CACHE_HOME="$dir/cache" \
        XDG_RUNTIME_DIR="$dir/run" TOVO_TIMINGS=1 \
        "${pin[@]}" "$build/tovo" -changedir="$dir/game" >"$log" 2>&1) &
    game=$!
    if ! await "$log" "start button shown" 60 || ! await "$log" "splashes done" 60; then
        echo "run $run: the start button did not come up" >&2
        cat "$log" >&2
        exit 1
    fi
    sleep 0.3
    # The button sits at (400, 567) of the 800 x 600 screen, which the window
    # shows letterboxed.
    wid=$(DISPLAY=$display xdotool search --onlyvisible --pid "$game" 2>/dev/null | head -1)
    eval "$(DISPLAY=$display xdotool getwindowgeometry --shell "$wid")"
    read -r cx cy < <(awk -v w="$WIDTH" -v h="$HEIGHT" -v x="$X" -v y="$Y" 'BEGIN {
        s = w / 800 < h / 600 ? w / 800 : h / 600
        printf "%d %d\n", x + (w - 800 * s) / 2 + 400 * s, y + (h - 600 * s) / 2 + 567 * s }')
    DISPLAY=$display xdotool mousemove "$cx" "$cy"
    sleep 0.4
    DISPLAY=$display xdotool click 1
    if ! await "$log" "screen 2 made" 20; then
        echo "run $run: the click did not lead to the main menu" >&2
        cat "$log" >&2
        exit 1
    fi
    # The fade that follows the switch.
    for _ in $(seq 100); do
        [ "$(grep -c "fade finished" "$log")" -ge 2 ] && break
        sleep 0.1
    done
    kill "$game" 2>/dev/null || true
    wait "$game" 2>/dev/null || true
    game=
    main=$(note "$log" "main entered")
    window=$(note "$log" "main window made")
    first=$(note "$log" "first drawn frame presented")
    firstcpu=$(sed -n 's/^timing: [0-9.]* ms first drawn frame presented (cpu \([0-9.]*\) ms).*/\1/p' "$log" |
        head -1)
    lstart=$(note "$log" "loading thread started")
    lend=$(note "$log" "loading thread finished")
    button=$(note "$log" "start button shown")
    splashes=$(note "$log" "splashes done")
    click=$(note "$log" "pointer pressed")
    made=$(sed -n 's/^timing: \([0-9.]*\) ms screen 2 made in \([0-9.]*\) ms.*/\1 \2/p' "$log" | head -1)
    shown=$(sed -n 's/^timing: \([0-9.]*\) ms fade finished.*/\1/p' "$log" | tail -1)
    line=$(awk -v main="$main" -v window="$window" -v first="$first" -v ls="$lstart" -v le="$lend" \
        -v button="$button" -v splashes="$splashes" -v click="$click" -v made="$made" \
        -v shown="$shown" -v firstcpu="$firstcpu" 'BEGIN {
        split(made, m, " ")
        wait = button > splashes ? button - splashes : 0
        after = shown - click - 1020 > 0 ? shown - click - 1020 : 0
        printf "%.0f %.0f %.0f %.0f %.0f %.0f %.0f %.0f %.0f %.0f\n", main, window, first, le - ls,
            wait, m[1] - click, m[2], shown - click, first + wait + after, firstcpu }')
    results+=("$line")
    read -r a b c d e f g h i j <<<"$line"
    echo "run $run: start-up $i ms: main entered $a ms, window made $b ms, first frame $c ms" \
        "(processor time $j ms)," \
        "loading thread $d ms, wait after the splashes $e ms; click to main menu made $f ms" \
        "(of which making it $g ms), to main menu shown $h ms"
done
# Medians, column by column.
medians=()
for col in 1 2 3 4 5 6 7 8 9 10; do
    medians+=("$(printf '%s\n' "${results[@]}" | awk -v c="$col" '{ print $c }' | sort -n |
        awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }')")
done
echo "median of $runs: main entered ${medians[0]} ms, window made ${medians[1]} ms," \
    "first frame ${medians[2]} ms (processor time ${medians[9]} ms), loading thread ${medians[3]} ms, wait after the splashes" \
    "${medians[4]} ms; click to main menu made ${medians[5]} ms (of which making it" \
    "${medians[6]} ms), to main menu shown ${medians[7]} ms (the two fades take 1020 ms by design)"
echo "start-up (median of $runs, ${cpu:+on core $cpu, }load average $(cut -d' ' -f1-3 /proc/loadavg)):" \
    "${medians[8]} ms"
