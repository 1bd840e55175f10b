// What the command line writes: its own messages, tables, and the profile's
// texts shown in the run's code page.
#pragma once

#include <string>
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

}  // namespace quorbel_cli
