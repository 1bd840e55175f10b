// Why the plug-in's export could not write: its one message, "Error writing
// to the file. Is the disk full?", stands for every failed write, so the
// command line learns the system's reason from the file calls themselves.
#pragma once

#include <string>

namespace quorbel_cli {

// Notes the system's error of every file call of the plug-in that fails
// for as long as it lives.
class WriteFailureWatch {
public:
    WriteFailureWatch();
    ~WriteFailureWatch();
    WriteFailureWatch(const WriteFailureWatch&) = delete;
    WriteFailureWatch& operator=(const WriteFailureWatch&) = delete;

    // The reason of the latest failure, for the user ("the disk is full");
    // empty when no call failed or the system gave no error.
    std::string Reason() const;
};

}  // namespace quorbel_cli
