// The command line's messages, tables and shown texts.
#include "devhost/cli/output.h"

#include <algorithm>
#include <cstdio>

#include "devhost/cli/codepage.h"
#include "devhost/cli/text.h"

namespace quorbel_cli {

void Say(const std::string& message)
{
    fprintf(stderr, "quorbel: %s\n", ToTerminal(message).c_str());
    fflush(stderr);
}

std::string Shown(const std::string& bytes, int newlineIndent)
{
    return DecodeCodePage(Printable(bytes, newlineIndent), RunCodePage(), UndefinedByte::Escape);
}

std::string JsonText(const std::string& bytes)
{
    return JsonString(DecodeCodePage(bytes, RunCodePage(), UndefinedByte::Replace));
}

void PrintTable(const std::vector<std::vector<std::string>>& rows)
{
    std::vector<size_t> widths;
    for (const auto& row : rows)
        for (size_t i = 0; i < row.size(); ++i) {
            if (widths.size() <= i)
                widths.push_back(0);
            widths[i] = std::max(widths[i], DisplayWidth(row[i]));
        }
    for (const auto& row : rows) {
        std::string line;
        for (size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            if (i + 1 < row.size())
                line.append(widths[i] - DisplayWidth(row[i]) + 2, ' ');
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        printf("%s\n", ToTerminal(line).c_str());
    }
}

}  // namespace quorbel_cli
