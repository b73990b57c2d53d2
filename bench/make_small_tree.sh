#!/usr/bin/env bash
# Makes a tree of small files for the benchmarks: FOLDERS folders of 200 files each, 100 bytes
# to 100+SPREAD bytes, every 20th file a copy of an earlier one. Same SEED, same tree.
#   bench/make_small_tree.sh ROOT FOLDERS SPREAD SEED
set -euo pipefail
root=$1 folders=$2 spread=$3 seed=$4
rm -rf "$root" && mkdir -p "$root"
. "$(dirname "$0")/random_pool.sh"
make_random_pool 1048576 "$seed"
perl -e '
    my ($root, $poolFile, $folders, $spread, $seed) = @ARGV;
    open(my $in, "<:raw", $poolFile) or die; local $/; my $pool = <$in>; close $in;
    srand($seed);
    my @contents;
    for my $d (0 .. $folders - 1) {
        mkdir "$root/d$d" or die;
        for my $f (0 .. 199) {
            my $n = $d * 200 + $f;
            my $content;
            if ($n % 20 == 19) {
                $content = $contents[int(rand(@contents))];
            } else {
                my $size = 100 + int(rand($spread));
                $content = pack("N", $n) . substr($pool, int(rand(1048576 - $size)), $size);
                push @contents, $content;
            }
            open(my $out, ">:raw", "$root/d$d/f$f.dat") or die;
            print $out $content;
            close $out;
        }
    }' "$root" "$pool" "$folders" "$spread" "$seed"
touch "$root/.complete"
