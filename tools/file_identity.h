// The files one run reads and writes, compared as open files (device and inode), not as names:
// the input, the audio output and the editor picture must be three different files, however
// each is reached (a link, another spelling, standard input or output opened on it).
#pragma once

#include <string>

// Paths as the command line gives them; "-" is standard input (input) or standard output
// (output); an empty name takes no part. Throws UsageError where two name one file.
void refuseSharedFiles(const std::string& input, const std::string& output,
                       const std::string& editorPicture);
