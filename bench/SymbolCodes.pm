# The 34 codes of korvel's symbol table and their bytes, for the perl peers
# of the benchmarks.
package SymbolCodes;
use strict;
use warnings;
use Exporter 'import';
our @EXPORT_OK = qw(%byte);

our %byte = (
    '03b1' => 224, '03b2' => 225, '03b3' => 166, '03b4' => 235, '03b5' => 238, 'e7c5' => 189,
    '03b7' => 252, '03b8' => 233, '03b9' => 190, '03ba' => 193, '03bb' => 168, '03bc' => 230,
    '00b5' => 230, '03bd' => 254, '03be' => 195, 'e7c2' => 227, '03c1' => 167, '03c3' => 229,
    '03c4' => 232, '03c5' => 171, '03c6' => 197, '03c8' => 215, '03c9' => 247, 'e7c4' => 226,
    '0394' => 185, '0398' => 186, '039b' => 173, '039e' => 155, '220f' => 210, '2211' => 228,
    '03a5' => 209, '03a6' => 232, '03a8' => 188, '03a9' => 234,
);

1;
