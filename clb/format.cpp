// The choice between a CLB file and a CDB list, from the file's first line.
#include "clb/format.h"

#include <cstring>

#include "clb/cdb_reader.h"

namespace {

// Moves the unused bytes to the buffer's start and reads until it is full
// or the file has ended.
void FillBuffer(ClbInput* input)
{
    DWORD held = input->filled - input->position;
    memmove(input->bytes, input->bytes + input->position, held);
    input->position = 0;
    input->filled = held;
    while (input->filled < input->capacity && !input->ended) {
        DWORD room = input->capacity - input->filled, got = 0;
        ReadFile(input->file, input->bytes + input->filled, room, &got, nullptr);
        if (got < 1 || got > room)
            input->ended = true;
        else
            input->filled += got;
    }
}

}  // namespace

ContactFileFormat DetectContactFileFormat(ClbInput* input)
{
    FillBuffer(input);
    const char* bytes = input->bytes;
    DWORD at = input->position, end = input->filled;
    while (at < end && (bytes[at] == '\r' || bytes[at] == '\n'))
        ++at;
    DWORD lineEnd = at;
    while (lineEnd < end && bytes[lineEnd] != '\n')
        ++lineEnd;
    if (lineEnd == end && !input->ended)
        return ContactFileClb;
    while (lineEnd > at && bytes[lineEnd - 1] == '\r')
        --lineEnd;
    return IsCdbLineShape(bytes + at, static_cast<int>(lineEnd - at)) ? ContactFileCdb : ContactFileClb;
}
