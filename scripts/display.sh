# Sourced by the scripts that open windows: without a DISPLAY, a private virtual X server
# stands in until the script exits.
ensure_display() {
    if [ -z "${DISPLAY:-}" ]; then
        exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null)
        xvfb_pid=$!
        read -r -t 20 display_number <&3 || { echo "$(basename "$0"): Xvfb did not start" >&2; exit 1; }
        export DISPLAY=":$display_number"
        trap 'kill $xvfb_pid 2>/dev/null' EXIT
    fi
}
