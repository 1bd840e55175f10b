// The command line's messages, tables and shown texts.
#include "devhost/cli/output.h"

#include <algorithm>
#include <cstdio>

#include "devhost/cli/terminal_codepage.h"
#include "devhost/cli/progress.h"
#include "devhost/cli/text.h"

namespace quorbel_cli {

namespace {

bool quietRun = false;

}  // namespace

void SetQuiet(bool quiet)
{
    quietRun = quiet;
}

bool Quiet()
{
    return quietRun;
}

void Say(const std::string& message)
{
    ClearProgressLine();
    // A file name or a word of the command line may hold ESC or BEL, which
    // the terminal would obey.
    fprintf(stderr, "quorbel: %s\n", ToTerminal(Printable(message)).c_str());
    fflush(stderr);
}

std::string Shown(const std::string& bytes, int newlineIndent)
{
    if (PlainAscii(bytes))
        return bytes;
    // Decoded first: 0x80 to 0x9F are letters in most ANSI code pages (Š, Ž,
    // „, Љ) and controls only where the code page says so.
    std::string text = devhost::DecodeCodePage(bytes, RunCodePage(), devhost::UndefinedByte::Escape);
    std::string out;
    size_t run = 0, at = 0;
    unsigned code;
    while (at < text.size()) {
        size_t n = devhost::Utf8Sequence(text, at, &code);
        if (n == 0)
            n = 1;
        else if (code >= 0x80 && code <= 0x9F) {
            // A C1 control, shown as the profile's bytes that gave it.
            out += Printable(text.substr(run, at - run), newlineIndent);
            std::string original, why;
            if (!devhost::EncodeCodePage(text.substr(at, n), RunCodePage(), &original, &why))
                original = text.substr(at, n);
            for (char c : original) {
                char escape[8];
                snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(c));
                out += escape;
            }
            run = at + n;
        }
        at += n;
    }
    return out + Printable(text.substr(run), newlineIndent);
}

std::string JsonText(const std::string& bytes)
{
    return JsonString(devhost::DecodeCodePage(bytes, RunCodePage(), devhost::UndefinedByte::Replace));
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

void Table::Reserve(size_t rows, size_t textBytes)
{
    cells_.reserve(rows * columns_);
    text_.reserve(rows * columns_ * textBytes);
}

void Table::Add(std::string_view cell)
{
    const bool plain = std::all_of(cell.begin(), cell.end(), [](char ch) { return ch >= 0x20 && ch <= 0x7E; });
    Put(cell, plain ? cell.size() : DisplayWidth(std::string(cell)));
}

void Table::AddPlain(std::string_view cell)
{
    Put(cell, cell.size());
}

void Table::Put(std::string_view cell, size_t width)
{
    if (widths_.size() <= column_)
        widths_.push_back(0);
    widths_[column_] = std::max(widths_[column_], width);
    column_ = column_ + 1 == columns_ ? 0 : column_ + 1;
    text_.append(cell);
    // A listing's texts are far below 4 GB.
    cells_.push_back({static_cast<uint32_t>(text_.size()), static_cast<uint32_t>(width)});
}

void Table::Print() const
{
    const bool direct = TerminalIsUtf8();
    std::string out, line;
    size_t start = 0;
    for (size_t row = 0; row + columns_ <= cells_.size(); row += columns_) {
        // Made in place where the terminal takes UTF-8; a shown text holds
        // no NUL, so that the line is all that printf's %s printed of it.
        std::string& made = direct ? out : line;
        const size_t from = direct ? out.size() : 0;
        if (!direct)
            line.clear();
        for (size_t i = 0; i < columns_; ++i) {
            const Cell& cell = cells_[row + i];
            made.append(text_, start, cell.end - start);
            start = cell.end;
            if (i + 1 < columns_)
                made.append(widths_[i] - cell.width + 2, ' ');
        }
        while (made.size() > from && made.back() == ' ')
            made.pop_back();
        if (!direct)
            out.append(ToTerminal(line).c_str());
        out += '\n';
        if (out.size() >= 65536) {
            fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    fwrite(out.data(), 1, out.size(), stdout);
}

}  // namespace quorbel_cli
