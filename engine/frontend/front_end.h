// The front end that turns XPS documents into a PDF with GhostPDL's XPS
// interpreter and PDF writer, in this process.
#pragma once

#include <string>

extern "C" {

// Runs the front end over an argument vector laid out as a command line:
// argv[0] is the program name, then options and input file names. Every
// option is GhostPDL's except "-w<Key>=<value>", which sets the document
// information and page rotation (see front_end_options.h).
//
// Returns 0 when every input file has been processed and the output closed,
// -1 when a step failed (an option GhostPDL refuses, an input that cannot be
// opened or is not a regular file, an output that cannot be created, ...)
// and also when GhostPDL reported an error for a document: an error inside an
// input file (an empty, truncated or malformed package, a page that cannot be
// written) or an output it could not finish at the close (a full disk). The
// PDF then holds at most the pages before the error and must not be used.
//
// filePages receives the pages the current input file has produced so far
// (0 between files), fileNumber the number of the current input file from 1;
// either may be null.
//
// GhostPDL's messages are captured, never shown (FrontEndMessages()).
//
// One run at a time in the process: GhostPDL's front-end state and the
// document information overrides are process-wide. A call made while another
// run is in progress fails at once with -1 and changes nothing.
int RunFrontEnd(int argc, char** argv, int* filePages, int* fileNumber);

}  // extern "C"

// The messages GhostPDL wrote during the last run (its first 64 KiB).
// Only meaningful when no run is in progress.
std::string FrontEndMessages();
