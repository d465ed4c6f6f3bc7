# Sourced by the measuring scripts: starts Xvfb and openbox on the first free
# display of :<base>0..:<base>9 and sets `display`; their process ids go into
# the caller's `pids` array (its clean-up kills them).
#
# usage: start_x_session BASE   (BASE 6 gives :60..:69)
start_x_session() {
    local base=$1 n
    display=
    for n in $(seq "${base}0" "${base}9"); do
        if [ ! -e /tmp/.X11-unix/X$n ] && [ ! -e /tmp/.X$n-lock ]; then display=:$n; break; fi
    done
    [ -n "$display" ] || { echo "no free display :${base}0..:${base}9" >&2; exit 1; }
    Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do [ -e /tmp/.X11-unix/X${display#:} ] && break; sleep 0.1; done
    [ -e /tmp/.X11-unix/X${display#:} ] || { echo "Xvfb did not start on $display" >&2; exit 1; }
    DISPLAY=$display openbox >/dev/null 2>&1 &
    pids+=($!)
    # Wait until the window manager runs: a window mapped while it is still
    # starting may never be mapped, and SDL then waits for it for ever.
    for _ in $(seq 50); do
        DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.1
    done
}
