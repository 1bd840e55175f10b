// What the command line writes: its own messages, tables, and the profile's
// texts shown in the run's code page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorbel_cli {

// "quorbel: message" on standard error, its control characters escaped.
void Say(const std::string& message);

// --quiet: only what went wrong is shown; a caller leaves out the rest.
void SetQuiet(bool quiet);
bool Quiet();

// A text of the profile, in the run's code page, as UTF-8 for the terminal:
// control characters and bytes the code page leaves undefined escaped.
std::string Shown(const std::string& bytes, int newlineIndent = -1);

// A text of the profile as a JSON string, decoded from the run's code page.
std::string JsonText(const std::string& bytes);

// Rows of columns on standard output, each column as wide as its widest cell
// and two spaces apart; the first row is the heading.
void PrintTable(const std::vector<std::vector<std::string>>& rows);

// The same table for rows of one number of columns, kept as one text as its
// cells come, for a listing of many rows.
class Table {
public:
    explicit Table(size_t columns) : columns_(columns) {}
    // Makes room for rows rows of cells about textBytes long each, so that
    // the table's memory is not moved as it grows.
    void Reserve(size_t rows, size_t textBytes);
    // The next cell, a shown text (Shown, Printable), of the row being filled.
    void Add(std::string_view cell);
    // The same for a cell of printable ASCII alone, as wide as it is long.
    void AddPlain(std::string_view cell);
    // Prints the rows as PrintTable does.
    void Print() const;
    size_t Rows() const { return cells_.size() / columns_; }

private:
    void Put(std::string_view cell, size_t width);
    struct Cell {
        uint32_t end;            // where it ends in text_
        uint32_t width;          // its width on the terminal
    };
    size_t columns_;
    size_t column_ = 0;          // of the next cell
    std::string text_;
    std::vector<Cell> cells_;
    std::vector<size_t> widths_;
};

}  // namespace quorbel_cli
