#pragma once
// Sequential text files on numbered channels (1 to 255). Every operation
// either succeeds or raises its run-time error where it fails; none returns
// an error code.

#include "strings/byte_string.hpp"

namespace korvel::files {

// Opens a document on disk (or a device) for reading on a free channel.
void open_for_reading(strings::StrArg name, int channel);

// Opens a document for appending on a free channel, creating it when it does
// not exist. Writing starts at the first byte 26 of its last 128 bytes, or
// else after its last byte. Bytes reach only a document that this open
// created (or a device): a document that was there already is opened, with
// every refusal of opening it for appending, and searched for its byte 26,
// but the lines written to its channel are dropped. A document this open
// creates gets the read and write bits of the document open for reading
// (on the lowest channel), as the umask leaves them; with none open, the
// owner's alone.
void open_for_appending(strings::StrArg name, int channel);

// Tests a name against the name rules of opening it for reading (an empty
// name, the device words, the full path name, a pattern), touching no file,
// before the name `opened_first` is opened for appending. A name both
// refuse is left to that open, whose own report it then is; otherwise the
// refusal of `name` is raised here. So a name whose input the rules refuse
// is refused before the output name is created, written or deleted.
void check_name_for_reading(strings::StrArg name, strings::StrArg opened_first);

// True once a reading channel has met its end; consumes nothing.
bool at_end_of_file(int channel);

// The next line of a reading channel, without the CR (and LF) that ended it.
strings::Str read_line(int channel);

// Writes the text and CR LF to an appending or writing channel.
void write_line(int channel, strings::StrArg text);

// Closes every open channel, writing out what waits in its buffer. This is
// also the end-of-run close: when closing a channel fails, that channel is
// closed and released before the error is raised, so that a second call
// closes the channels that remain.
void close_all_channels();

// Deletes every normal file that the name (which may hold "*" and "?")
// matches.
void delete_file(strings::StrArg name);

// The clearing of an old document (open, write, close, delete) as one step
// for the signals that end the process: from the start of the scope until
// its end they are held back, so that one arriving meanwhile ends the run
// with the document untouched or deleted, never half-way. (SIGKILL cannot
// be held.)
class ClearingStep {
public:
    ClearingStep();
    ~ClearingStep();
    ClearingStep(const ClearingStep&) = delete;
    ClearingStep& operator=(const ClearingStep&) = delete;
};

}  // namespace korvel::files
