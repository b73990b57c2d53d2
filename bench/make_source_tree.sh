#!/usr/bin/env bash
# Makes a tree shaped like source code: FILES files of 0 to 64 KiB (most of them small) in
# FOLDERS folders nested up to four deep; every 10th file repeats an earlier one. Same SEED,
# same tree.
#   bench/make_source_tree.sh ROOT FILES FOLDERS SEED
set -euo pipefail
root=$1 files=$2 folders=$3 seed=$4
rm -rf "$root" && mkdir -p "$root"
. "$(dirname "$0")/random_pool.sh"
make_random_pool 4194304 "$seed"
perl -e '
    my ($root, $poolFile, $files, $folders, $seed) = @ARGV;
    open(my $in, "<:raw", $poolFile) or die; local $/; my $pool = <$in>; close $in;
    srand($seed);
    my @dirs = ($root);
    for my $d (1 .. $folders - 1) {
        my $parent = $dirs[int(rand(@dirs))];
        $parent = $root if ($parent =~ tr{/}{}) > 5;
        my $dir = "$parent/m$d";
        mkdir $dir or die "$dir: $!";
        push @dirs, $dir;
    }
    my @contents;
    for my $n (0 .. $files - 1) {
        my $content;
        if ($n % 10 == 9) {
            $content = $contents[int(rand(@contents))];
        } else {
            my $size = int(65536 * rand() ** 4);  # mostly a few KiB
            $content = pack("N", $n) . substr($pool, int(rand(4194304 - $size)), $size);
            $content = "" if $n % 97 == 0;
            push @contents, $content;
        }
        my $dir = $dirs[$n % @dirs];
        open(my $out, ">:raw", "$dir/f$n.c") or die;
        print $out $content;
        close $out;
    }' "$root" "$pool" "$files" "$folders" "$seed"
touch "$root/.complete"
