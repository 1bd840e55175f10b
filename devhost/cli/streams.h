// Standard input and output as the files of import, export and convert: the
// plug-in reads and writes files by name, so "-" goes through a file of our
// own in a private temporary folder.
#pragma once

#include <string>

namespace quorbel_cli {

// The name that stands for standard input or output.
constexpr char StandardStreamName[] = "-";

// A private temporary folder, removed with what it holds when this ends.
class Spool {
public:
    Spool() = default;
    ~Spool();
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    // The path of name inside the folder, which is made on first use; empty,
    // with error set, when it cannot be made.
    std::string Path(const std::string& name, std::string* error);

private:
    std::string folder_;
};

// Copies all of standard input into the file path; false, with error set,
// when it cannot.
bool SaveStandardInput(const std::string& path, std::string* error);

// Copies the file path to standard output; false, with error set, when it
// cannot.
bool SendToStandardOutput(const std::string& path, std::string* error);

}  // namespace quorbel_cli
