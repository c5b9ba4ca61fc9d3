#!/usr/bin/perl
# Writes a generated .MTH document of CR LF ended lines for the benchmarks:
#   perl bench/make_document.pl OUT SIZE_MB SHAPE
#   perl bench/make_document.pl OUT SIZE_MB MIN_LENGTH MAX_LENGTH CONTINUED [ESCAPES [SEED]]
# Lines are MIN_LENGTH to MAX_LENGTH bytes of words (before any "~"), with a
# symbol escape about every 200 bytes (one in ten of a code the converter
# does not know); a fraction CONTINUED of them end in "~". With ESCAPES
# "dense" the lines are known escapes back to back instead: every fifth byte
# is the escape byte. A SHAPE names the benchmarks' documents, so that each
# is defined once here:
#   mix   lines of 40 to 100 bytes, 3% continued (the realistic mix)
#   L80   80-byte lines          C80  the same, 90% continued
#   E80   80-byte lines of escapes only
#   K1    1 KB lines             K12  12 KB lines
# One block of about 1 MiB is made and doubled up to the size, so every
# size has the same mix of lines.
use strict;
use warnings;

my %shapes = (
    mix => [40, 100, 0.03],
    L80 => [80, 80, 0],
    C80 => [80, 80, 0.9],
    E80 => [80, 80, 0, 'dense'],
    K1  => [1024, 1024, 0],
    K12 => [12288, 12288, 0],
);
my $usage = "usage: make_document.pl OUT SIZE_MB SHAPE\n"
    . "       make_document.pl OUT SIZE_MB MIN_LENGTH MAX_LENGTH CONTINUED [ESCAPES [SEED]]\n"
    . "shapes: " . join(' ', sort keys %shapes) . "\n";
if (@ARGV == 3) {
    my $shape = $shapes{$ARGV[2]} or die "make_document.pl: no shape $ARGV[2]\n$usage";
    splice @ARGV, 2, 1, @$shape;
}
my ($out, $size_mb, $min, $max, $continued, $escapes, $seed) = @ARGV;
die $usage unless defined $continued;
my $dense = defined $escapes && $escapes eq 'dense';
srand(defined $seed ? $seed : 7);

my @codes = qw(03b1 03b2 03b3 03c9 2211 0394 03a9 00b5 e7c5 03c0);
my @known = @codes[0 .. 8];
my @words = map { join '', map { chr(97 + int(rand(26))) } 1 .. (2 + int(rand(8))) } 1 .. 500;
my $target = $size_mb * 1024 * 1024;
my $block_target = $target < 1024 * 1024 ? $target : 1024 * 1024;

my $block = '';
my $last_continued = 0;
while (length($block) < $block_target || $last_continued) {
    my $length = $min + int(rand($max - $min + 1));
    my $line = '';
    while (length($line) < $length) {
        if ($dense) { $line .= "\x7f" . $known[int(rand(@known))]; next; }
        $line .= (rand() < 0.03 ? "\x7f" . $codes[int(rand(@codes))] : $words[int(rand(@words))]) . ' ';
    }
    $line = substr($line, 0, $length);
    $line =~ s/\x7f[0-9a-f]{0,3}\z//;   # no escape cut short at the end
    $line .= 'x' x ($length - length($line));
    $last_continued = rand() < $continued;
    $line .= '~' if $last_continued;
    $block .= $line . "\r\n";
}

open my $fh, '>:raw', $out or die "$out: $!";
my $written = 0;
while ($written < $target) {
    print $fh $block;
    $written += length($block);
}
close $fh or die "$out: $!";
