#!/usr/bin/perl
# The same conversion as korvel, line by line, as a short script, for
# comparison (bench/convert_blocks.pl is the way a perl user would write it
# for speed):
#   perl bench/convert_lines.pl IN OUT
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
my $codes = join '|', keys %byte;

my ($in, $out) = @ARGV;
open my $fi, '<:raw', $in or die "$in: $!";
open my $fo, '>:raw', $out or die "$out: $!";
local $/ = "\r";
my $pending = '';
my $lf_pending = 0;
while (my $line = <$fi>) {
    my $end = index($line, "\x1a");
    my $last = 0;
    if ($end >= 0) { $line = substr($line, 0, $end); $last = 1; }
    $line =~ s/^\n// if $lf_pending;
    $lf_pending = 0;
    if (!$last && $line =~ s/\r\z//) { $lf_pending = 1; }
    elsif ($line eq '') { last; }    # nothing after the last line end
    $line =~ tr/\0//d;
    if ($line ne '' && substr($line, -1) eq '~') {
        $pending .= substr($line, 0, -1);
    } else {
        $pending .= $line;
        $pending =~ s/\x7f($codes)/$char{$1}/go;
        print $fo $pending, "\r\n";
        $pending = '';
    }
    last if $last;
}
close $fo or die "$out: $!";
