// Which of the two formats a contact file is, told by its content alone.
#pragma once

#include "clb/reader.h"

enum ContactFileFormat {
    ContactFileClb = 0,          // a CLB backup, and anything that is no CDB list
    ContactFileCdb = 1,          // the phone's CDB list
};

// Looks at the first line of input that is not empty (not only CRs before
// its LF), without using a byte of it: a CDB line's shape (IsCdbLineShape)
// makes the file a CDB list. It fills input's buffer as far as it will go
// to see that line; a first line that does not end within it is too long
// for either format's line and leaves the file a CLB file.
ContactFileFormat DetectContactFileFormat(ClbInput* input);
