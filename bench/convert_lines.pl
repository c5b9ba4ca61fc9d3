#!/usr/bin/perl
# The same conversion as korvel, line by line, as a short script, for
# comparison (bench/convert_blocks.pl is the way a perl user would write it
# for speed):
#   perl bench/convert_lines.pl IN OUT
use strict;
use warnings;

use FindBin;
use lib $FindBin::Bin;
use SymbolCodes qw(%byte);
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
