# Sourced by the tree scripts that cut their files from one block of random bytes: sets $pool to
# a temporary file of BYTES bytes drawn from SEED (same seed, same bytes), removed on exit.
#   make_random_pool BYTES SEED
make_random_pool() {
    pool=$(mktemp)
    trap 'rm -f "$pool"' EXIT
    perl -e 'srand($ARGV[1]); print pack("L*", map { int(rand(4294967296)) } 1 .. $ARGV[0] / 4)' \
        "$1" "$2" >"$pool"
}
