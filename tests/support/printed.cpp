/*
 * Descriptor 1 points at a temporary file between two flushes, so text buffered earlier stays out
 * of the result and the callback's own gets in.
 */
#include "tests/support/printed.h"

#include <cstdio>

#include <unistd.h>

namespace testing_support {

std::string PrintedBy(const std::function<void()>& print)
{
    fflush(stdout);
    FILE* file = tmpfile();
    const int saved = dup(1);
    dup2(fileno(file), 1);
    print();
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string out;
    rewind(file);
    for (int c; (c = fgetc(file)) != EOF;)
        out += static_cast<char>(c);
    fclose(file);
    return out;
}

}  // namespace testing_support
