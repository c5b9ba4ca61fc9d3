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

use FindBin;
use lib $FindBin::Bin;
use SymbolCodes qw(%byte);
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
