// The room that a front-end run has for the files it writes.
#pragma once

// The free bytes of the file systems that the PDF writer fills as it
// works: that of `outputFile` (the PDF, or its folder while it is not there
// yet; not asked for standard output, "-", or a device such as "%pipe%"),
// and that of
// GhostPDL's scratch folder ($TMPDIR, else $TEMP, else /tmp), where it
// keeps its streams and asides. The smaller of the two; 0 when a file
// system cannot be asked (a folder that does not exist).
long long FreeTemporaryBytes(const char* outputFile);
