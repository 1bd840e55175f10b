// What a command was given, once the words after its name are read.
#pragma once

#include <string>
#include <vector>

#include "devhost/cli/contacts.h"
#include "devhost/cli/options.h"

namespace quorbel_cli {

struct Request {
    std::vector<std::string> words;      // as given, after the command's name
    std::string file;                    // import's or export's FILE, convert's IN; absolute
    std::string target;                  // convert's OUT; absolute
    bool fromStandardInput = false;      // file was "-": it holds what standard input gave
    bool toStandardOutput = false;       // what export or convert writes was "-": it goes to standard output
    int format = -1;                     // 0 CLB, 1 CDB: what this export writes; -1 the stored format
    int codePage = 0;                    // codepage CP; 0 when none is given
    bool changes = false;                // the command would change the profile
    NewContact contact;                  // add
    std::vector<Assignment> assignments; // options NAME=VALUE...
    int fileCodePage = -1;               // options FileCodePage=N; -1 when not given
};

}  // namespace quorbel_cli
