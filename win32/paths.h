// Where a path really leads, for the native layer's file calls.
#pragma once

#include <string>

// Follows the symbolic links of path, the last one included and a dangling
// one too, to where the file really lives (an absolute path). false with errno
// set when its folder does not exist or the links go round. *stream is set
// when the way leads through a process's open descriptor (/dev/stdout,
// /dev/fd/N, /proc/PID/fd/N): that names a stream the process has open, and
// the path is then left as it was given; *descriptor is then N when it is one
// of this process's own descriptors, else -1.
bool ResolvePath(const char* path, std::string* out, bool* stream, int* descriptor);
