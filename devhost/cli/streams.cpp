// Standard input and output through files of a private temporary folder.
#include "devhost/cli/streams.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace quorbel_cli {

Spool::~Spool()
{
    if (folder_.empty())
        return;
    // The error_code overload keeps a failed removal from throwing out of the destructor; the
    // failure is ignored.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

// Only the path is made here, not the file. folder_ stays empty until mkdtemp succeeds, so a call
// after a failure tries again.
std::string Spool::Path(const std::string& name, std::string* error)
{
    if (folder_.empty()) {
        const char* tmp = getenv("TMPDIR");
        // An unset, empty or relative TMPDIR gives way to /tmp, so the returned path is absolute.
        std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/quorbel-XXXXXX";
        // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated
        // copy.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        // mkdtemp makes the folder for its owner alone.
        if (mkdtemp(buffer.data()) == nullptr) {
            *error = "cannot make a temporary folder in " + pattern.substr(0, pattern.rfind('/')) + ": " +
                     strerror(errno);
            return "";
        }
        folder_ = buffer.data();
    }
    return folder_ + "/" + name;
}

namespace {

// Copies from into to; false, with error set, when a read or a write fails.
bool Copy(FILE* from, FILE* to, const std::string& fromName, const std::string& toName, std::string* error)
{
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, from)) > 0) {
        if (fwrite(buffer, 1, n, to) != n) {
            *error = "cannot write " + toName + ": " + strerror(errno);
            return false;
        }
    }
    // fread returns 0 both at the end and on an error; ferror tells them apart.
    if (ferror(from)) {
        *error = "cannot read " + fromName + ": " + strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

bool SaveStandardInput(const std::string& path, std::string* error)
{
    // The x makes fopen fail when the file already exists, rather than overwrite it.
    FILE* out = fopen(path.c_str(), "wbx");
    if (out == nullptr) {
        *error = "cannot keep standard input in " + path + ": " + strerror(errno);
        return false;
    }
    bool copied = Copy(stdin, out, "standard input", path, error);
    // Buffered bytes may be written only at fclose, so its failure counts too, unless Copy has
    // already set an error.
    if (fclose(out) != 0 && copied) {
        *error = "cannot keep standard input in " + path + ": " + strerror(errno);
        return false;
    }
    return copied;
}

bool SendToStandardOutput(const std::string& path, std::string* error)
{
    FILE* in = fopen(path.c_str(), "rb");
    if (in == nullptr) {
        *error = "cannot read " + path + ": " + strerror(errno);
        return false;
    }
    bool copied = Copy(in, stdout, path, "standard output", error);
    fclose(in);
    // The last bytes may still sit in stdout's buffer; without this flush their failed write would
    // go unreported here.
    if (copied && fflush(stdout) != 0) {
        *error = std::string("cannot write standard output: ") + strerror(errno);
        return false;
    }
    return copied;
}

}  // namespace quorbel_cli
