#!/usr/bin/perl
# The conversion as a perl user would write it for speed, the honest peer of
# the benchmarks: 64 KiB blocks, each cut behind its last complete line that
# is not continued (the rest goes in front of the next block), the joins
# made by one substitution and the escapes replaced by one more, over an
# alternation of the 34 codes.
#   perl bench/convert_blocks.pl IN OUT
# For documents of CR LF lines as bench/make_document.pl writes them (no
# lone CR or LF, no NUL, no byte 26); bench/throughput.sh checks its output
# against korvel's byte for byte.
use strict;
use warnings;

my %byte = (
    '03b1' => 224, '03b2' => 225, '03b3' => 166, '03b4' => 235, '03b5' => 238, 'e7c5' => 189,
    '03b7' => 252, '03b8' => 233, '03b9' => 190, '03ba' => 193, '03bb' => 168, '03bc' => 230,
    '00b5' => 230, '03bd' => 254, '03be' => 195, 'e7c2' => 227, '03c1' => 167, '03c3' => 229,
    '03c4' => 232, '03c5' => 171, '03c6' => 197, '03c8' => 215, '03c9' => 247, 'e7c4' => 226,
    '0394' => 185, '0398' => 186, '039b' => 173, '039e' => 155, '220f' => 210, '2211' => 228,
    '03a5' => 209, '03a6' => 232, '03a8' => 188, '03a9' => 234,
);
my %char = map { $_ => chr($byte{$_}) } keys %byte;
my $codes = join '|', sort keys %byte;

my ($in, $out) = @ARGV;
die "usage: convert_blocks.pl IN OUT\n" unless defined $out;
open my $fi, '<:raw', $in or die "$in: $!";
open my $fo, '>:raw', $out or die "$out: $!";

sub convert {
    my ($text) = @_;
    $text =~ s/~\r\n//g;
    $text =~ s/\x7f($codes)/$char{$1}/go;
    return $text;
}

my $rest = '';
while (read($fi, my $block, 65536)) {
    $block = $rest . $block;
    # Behind the last line end whose line does not end in "~".
    my $cut = length $block;
    while (($cut = rindex($block, "\r\n", $cut - 1)) >= 0) {
        last if $cut == 0 || substr($block, $cut - 1, 1) ne '~';
    }
    if ($cut < 0) { $rest = $block; next; }
    $rest = substr($block, $cut + 2);
    print $fo convert(substr($block, 0, $cut + 2));
}
# A last line without its end is written unless it is continued; a run left
# open at the end is not.
if ($rest ne '' && $rest !~ /\r\n\z/ && $rest !~ /~\z/) {
    print $fo convert($rest), "\r\n";
}
close $fo or die "$out: $!";
