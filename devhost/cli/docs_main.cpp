// Writes the manual page and the bash completion of `quorbel` at build time:
//     quorbel_docs FOLDER VERSION
// makes FOLDER/quorbel.1 and FOLDER/quorbel.bash.
#include <cstdio>
#include <string>

#include "devhost/cli/usage.h"

namespace {

bool WriteFile(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    return fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: quorbel_docs FOLDER VERSION\n");
        return 2;
    }
    std::string folder = argv[1];
    if (!WriteFile(folder + "/quorbel.1", quorbel_cli::ManualPage(argv[2])) ||
        !WriteFile(folder + "/quorbel.bash", quorbel_cli::BashCompletion())) {
        perror("quorbel_docs");
        return 1;
    }
    return 0;
}
