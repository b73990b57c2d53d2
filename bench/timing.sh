# Helpers shared by the benchmark scripts; sourced, not run.

# Wall-clock seconds of one run of a command, its output dropped.
seconds_of() {
    local start=$EPOCHREALTIME
    "$@" >/dev/null
    local end=$EPOCHREALTIME
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}

# The smaller of two figures; an empty second one stands for none yet.
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }

# Stops the script (exit 2) unless every program given after the hint is built.
require_built() {
    local hint=$1 exe
    shift
    for exe in "$@"; do
        [ -x "$exe" ] || { echo "no $exe ($hint)" >&2; exit 2; }
    done
}
