#!/usr/bin/perl
# Times programs started one after the other, as a shell would start them
# (fork, exec, standard input from a file, standard output to /dev/null),
# interleaved: each round runs every command RUNS times in turn, and the
# time per run of a round is the round's time over RUNS. Prints each
# command's median over the rounds (milliseconds per run), in order.
#   spawn_times.pl ROUNDS RUNS INPUT_FILE 'command args' ...
# A command is split at blanks; it runs in the current directory.
use strict;
use warnings;
use POSIX qw(_exit dup2);
use Time::HiRes qw(time);

my ($rounds, $runs, $input, @commands) = @ARGV;
die "usage: $0 ROUNDS RUNS INPUT_FILE COMMAND...\n" unless @commands;
my @argvs = map { [split ' '] } @commands;

sub run_once {
    my ($argv) = @_;
    my $pid = fork() // die "fork: $!";
    if ($pid == 0) {
        open(STDIN, '<', $input) or _exit(127);
        open(STDOUT, '>', '/dev/null') or _exit(127);
        exec { $argv->[0] } @$argv or _exit(127);
    }
    waitpid($pid, 0);
    die "@$argv: exit status " . ($? >> 8) . "\n" if $? != 0;
}

my @times = map { [] } @argvs;
run_once($_) for @argvs;  # warm: the binaries and the document in the cache
for my $round (1 .. $rounds) {
    for my $i (0 .. $#argvs) {
        my $start = time;
        run_once($argvs[$i]) for 1 .. $runs;
        push @{ $times[$i] }, (time - $start) * 1000 / $runs;
    }
}
for my $i (0 .. $#argvs) {
    my @sorted = sort { $a <=> $b } @{ $times[$i] };
    my $n = @sorted;
    my $median = $n % 2 ? $sorted[($n - 1) / 2] : ($sorted[$n / 2 - 1] + $sorted[$n / 2]) / 2;
    printf "%.4f\n", $median;
}
