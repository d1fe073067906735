// What the commands print on standard output must reach it: a full disk, /dev/full or a closed
// stdout are failures to report, not successes. A reader that closes the pipe early (`| head`)
// is no failure: whatever it did not read is not wanted.
#pragma once

namespace varto::cli {

// Puts /dev/null, opened for reading only, on each of the descriptors 0, 1 and 2 that is
// closed, so that no file the program opens takes its place; writing to a closed stdout then
// still fails, as it should. The first thing main does.
void GuardStandardStreams();

// True while everything printed so far could be handed on; a command that prints a lot stops
// at the first false. Remembers why it failed.
bool StandardOutputGood();

// Flushes stdout and checks that all of it was written. On failure (other than a closed pipe)
// prints "varto-cli: cannot write to standard output: why" on stderr and returns 1; otherwise
// returns `status`.
int FinishStandardOutput(int status);

} // namespace varto::cli
