#pragma once

// Signals every program of the suite handles the same way from its start.
namespace ProgramSignals {

// A write past the file-size limit (ulimit -f) fails with "File too large"
// and takes the path of any failed write (a message, nothing half-written
// kept), instead of SIGXFSZ ending the program without a word.
void ignoreFileSizeLimit();

} // namespace ProgramSignals
