// Splits a front-end argument vector into GhostPDL's options, our "-w"
// options and input file names.
#pragma once

#include <vector>

// The options in front of one input file.
struct FrontEndOptions {
  std::vector<char*> ghostpdl;        // GhostPDL's options, unchanged and in order
  std::vector<const char*> document;  // our "-w" options, in order
};

// Reads argv from `start` while the arguments are options (they begin with
// '-' and one more character), adds each to `options`, and returns the index
// of the next input file name, or argc at the end. GhostPDL's options that
// take the following argument ("-o file", "-I path", "-c commands") keep it;
// "-f name" makes the next argument the input file, whatever it looks like.
int ParseFrontEndOptions(int argc, char** argv, int start, FrontEndOptions& options);

// Applies one "-w<Key>=<value>" option to gDocumentInfoOverrides.
// The key is the one of "Title", "Author", "Subject", "Keywords",
// "Creator", "Producer" and "Rotate" that the text after "-w" begins with
// (with case); the value is everything after the first '='. A text value is
// stored as given; "Rotate" is read as a decimal integer the way atoi reads
// it (saturating at the int range). An unknown key, a missing '=' or a text
// longer than 199 bytes changes nothing.
void ApplyDocumentInfoOption(const char* argument);

// The output file that GhostPDL's options name ("-sOutputFile=<file>",
// "-o <file>" or "-o<file>"; the last of them, as GhostPDL takes the last),
// or null when none does.
const char* OutputFileOption(const std::vector<char*>& ghostpdl);
