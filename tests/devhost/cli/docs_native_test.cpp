// The manual page, the README and the bash completion against what
// `quorbel --help` says, and what `cmake --install` puts where.
#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "devhost/cli/arguments.h"
#include "devhost/cli/commands.h"
#include "devhost/cli/flag_table.h"
#include "tests/support/fixture.h"

using testing_support::FileExists;
using testing_support::ReadFileBytes;

namespace {

// What a shell command writes to standard output.
std::string Output(const std::string& command)
{
    // Gives back what the command printed and drops its exit status, so a command that fails or
    // can't be started shows up in a test as missing text. Standard error is not captured unless
    // the command itself redirects it with 2>&1.
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr)
        return out;
    char buffer[4096];
    size_t n;
    // A short read is normal on a pipe; a count of 0 means end of output or an error. Appending by
    // count keeps zero bytes.
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    pclose(p);
    return out;
}

// Makes one shell word of any text. Inside single quotes the quote itself is the one special
// character, so it closes the string, adds an escaped quote and opens the string again: it's
// becomes 'it'\''s'. The result can be quoted again for a nested shell, which the completion test
// relies on.
std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs of white space made one space, none at the ends.
std::string Squeezed(const std::string& text)
{
    std::string out;
    for (char c : text) {
        bool space = c == ' ' || c == '\n' || c == '\t';
        // An empty result counts as ending in a space, which drops leading white space by the same
        // test that drops repeats.
        if (space && (out.empty() || out.back() == ' '))
            continue;
        out += space ? ' ' : c;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// Blank lines are kept as empty strings, because ReadHelp takes them as the end of a paragraph;
// the final newline adds no extra line. So "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// The pieces of the help a reader must find in the manual too: the
// synopsis, each form of a command or option, each description, each
// paragraph and example; and the titles of the sections after the options.
struct HelpPieces {
    std::vector<std::string> pieces;
    std::vector<std::string> titles;
    std::vector<std::string> commands;   // the first word of each command form
    std::vector<std::string> options;    // each --option and -o of the forms
};

// A section title of the help: words of letters only, then ":".
bool IsTitle(const std::string& line)
{
    // A lone ":" and an indented line are no titles. A digit, a hyphen or other punctuation before
    // the colon also rules a line out, so that a sentence ending in a colon is less easily taken
    // for a heading.
    if (line.size() < 2 || line.back() != ':' || line[0] == ' ')
        return false;
    for (size_t i = 0; i + 1 < line.size(); ++i)
        if (!isalpha(static_cast<unsigned char>(line[i])) && line[i] != ' ')
            return false;
    return true;
}

// Walks the help once, line by line. The section decides how a line is read, and text gathers a
// description or paragraph that may run over several lines until flush stores it as one piece.
HelpPieces ReadHelp(const std::string& help)
{
    // The column, counted from 0, where descriptions start in the Commands and Options lists. If
    // the help's layout moves, this must move with it, or forms and descriptions are cut in the
    // wrong place.
    constexpr size_t Indent = 25;
    HelpPieces h;
    std::string section, text, previous;
    auto flush = [&] {
        // Squeezing joins wrapped lines with single spaces, the same shape ManualText gives the
        // page, so the two can be compared although they break their lines differently.
        if (!Squeezed(text).empty())
            h.pieces.push_back(Squeezed(text));
        text.clear();
    };
    for (const std::string& line : Lines(help)) {
        // previous starts empty, so the very first line counts as coming after a gap and may be a
        // title.
        bool afterGap = previous.empty();
        previous = line;
        if (line.rfind("Usage: ", 0) == 0) {
            // Skips the seven characters of "Usage: ". The synopsis is stored as it stands,
            // without squeezing, so a double space inside it would not be found in the squeezed
            // manual.
            h.pieces.push_back(line.substr(7));
            continue;
        }
        if (afterGap && IsTitle(line)) {
            flush();
            section = line.substr(0, line.size() - 1);
            if (section != "Commands" && section != "Options")
                h.titles.push_back(section);
            continue;
        }
        bool items = section == "Commands" || section == "Options";
        if (line.empty()) {
            flush();
        } else if (items && line.size() > 2 && line[2] != ' ') {
            // In the two lists, a character in column 2 begins a new entry, so the description
            // gathered so far belongs to the entry before and is closed first. Continuation lines
            // are blank there and go to the last branch.
            flush();
            // A description on the same line starts at Indent, after a gap.
            bool described = line.size() > Indent && line.compare(Indent - 2, 2, "  ") == 0;
            // With a description on the line, the form is columns 2 to 24; without one it is the
            // whole rest of the line, and the description is gathered from the lines that follow.
            std::string form = Squeezed(line.substr(2, described ? Indent - 2 : std::string::npos));
            h.pieces.push_back(form);
            std::istringstream words(form);
            std::string word;
            words >> word;
            // A command gives its first word. An option's form may hold several names and a value:
            // "-x, --example FILE" would give "-x", its comma cut off, and "--example", while FILE
            // is passed over for having no leading hyphen.
            if (section == "Commands")
                h.commands.push_back(word);
            else
                for (std::istringstream all(form); all >> word;)
                    if (word[0] == '-' && word != "--")
                        h.options.push_back(word.back() == ',' ? word.substr(0, word.size() - 1) : word);
            if (described)
                text = line.substr(Indent);
        } else if (!items && line.rfind("  ", 0) == 0) {
            // Outside the lists an indented line, such as an example, is a piece of its own and is
            // not joined with its neighbours.
            flush();
            h.pieces.push_back(Squeezed(line));
        } else {
            // Wrapped descriptions and plain paragraphs both gather here; the extra space is
            // squeezed out by flush.
            text += " " + line;
        }
    }
    // The help need not end with a blank line; without this its last paragraph or description
    // would be lost.
    flush();
    return h;
}

// The manual page's text without its requests and escapes.
std::string ManualText(const std::string& page)
{
    // The page becomes one squeezed string, so a phrase is found even where the page breaks it
    // over two lines or sets part of it in bold.
    std::string text;
    for (std::string line : Lines(page)) {
        // These two requests carry visible text as their argument, so only the request's name is
        // cut: ".B quorbel" leaves "quorbel". Other lines starting with a dot are dropped whole.
        if (line.rfind(".B ", 0) == 0 || line.rfind(".SH ", 0) == 0)
            line = line.substr(line.find(' ') + 1);
        else if (!line.empty() && line[0] == '.')
            continue;
        std::string plain;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                char e = line[++i];
                // "\-\-json" reads as "--json". An escape not listed keeps its letter, so an
                // inline font change like \fB would leave "fB" in the text and keep a piece from
                // matching; bold text belongs in a .B line.
                plain += e == 'e' ? "\\" : e == '-' ? "-" : e == '&' ? "" : std::string(1, e);
            } else {
                plain += line[i];
            }
        }
        text += plain + "\n";
    }
    return Squeezed(text);
}

HelpPieces Help()
{
    // If the program can't be run the output is empty and so are all the lists; a test that loops
    // over them has to check their size first or it would pass without comparing anything.
    return ReadHelp(Output(std::string(QUORBEL_PROGRAM) + " --help"));
}

TEST(CliDocsTest, TheManualPageSaysEverythingTheHelpSays)
{
    std::string page = ReadFileBytes(std::string(QUORBEL_BINARY_DIR) + "/quorbel.1");
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(page.rfind(".TH QUORBEL 1 ", 0), 0u);
    std::string manual = ManualText(page);
    HelpPieces help = Help();
    // Lower bounds, not exact counts: they catch help that is missing or that ReadHelp no longer
    // understands, and leave room for new commands.
    ASSERT_GE(help.commands.size(), 10u);
    ASSERT_GE(help.options.size(), 10u);
    for (const std::string& piece : help.pieces)
        EXPECT_NE(manual.find(piece), std::string::npos) << piece;
    for (const std::string& title : help.titles) {
        std::string upper = title;
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        // Searched in the raw page, since ManualText removes the .SH. The newlines on both sides
        // make the heading a whole line, so a longer title that begins the same way does not
        // count.
        EXPECT_NE(page.find("\n.SH " + upper + "\n"), std::string::npos) << title;
    }
    for (const char* section : {"EXIT STATUS", "ENVIRONMENT", "FILES", "EXAMPLES", "SEE ALSO"})
        EXPECT_NE(page.find(std::string("\n.SH ") + section + "\n"), std::string::npos) << section;
    for (const char* command : {"import", "export", "convert", "add", "contacts", "groups", "options", "codepage",
                                "start"})
        EXPECT_NE(std::find(help.commands.begin(), help.commands.end(), command), help.commands.end()) << command;
    // No line of the page may start with what the macros would take for a request.
    for (const std::string& line : Lines(page))
        EXPECT_TRUE(line.empty() || line[0] != '\'') << line;
}

TEST(CliDocsTest, TheReadmeUsesOnlyWhatTheHelpOffersAndShowsEveryCommand)
{
    std::string readme = ReadFileBytes(std::string(QUORBEL_SOURCE_DIR) + "/README.md");
    size_t start = readme.find("## The `quorbel` command");
    ASSERT_NE(start, std::string::npos);
    // A "### " heading inside the section does not end it, because the pattern needs a space after
    // two hashes. When no further section follows, the text runs to the end of the file.
    size_t end = readme.find("\n## ", start + 1);
    std::string section = readme.substr(start, end == std::string::npos ? std::string::npos : end - start);
    HelpPieces help = Help();

    std::set<std::string> shown;
    for (const std::string& line : Lines(section)) {
        if (line.rfind("    quorbel ", 0) != 0)
            continue;
        // Cuts off a trailing remark, so a hyphen in its words is not taken for an option. Without
        // a "#", find gives npos and the whole line stays.
        std::string example = line.substr(0, line.find('#'));
        for (size_t at = example.find(" -"); at != std::string::npos; at = example.find(" -", at + 2)) {
            // An option ends at a space, at "[" or at the end of the line. In "    quorbel --json
            // groups" the match is at 11, the next space at 18, and the 6 characters from 12 are
            // "--json".
            std::string option = example.substr(at + 1, example.find_first_of(" [", at + 1) - at - 1);
            // "-" is no option but standard input or output.
            if (option != "--" && option != "-") {
                EXPECT_NE(std::find(help.options.begin(), help.options.end(), option), help.options.end())
                    << option << " in " << line;
            }
        }
        // Skips the four spaces and "quorbel ", twelve characters, to look for the command.
        std::istringstream words(line.substr(12));
        std::string word;
        while (words >> word && word[0] == '-') {
            // These options are followed by a value, which is read here and then replaced by the
            // next word: "--profile p.db contacts" ends at "contacts". Another option with a value
            // used before a command in the README must be added, or its value is taken for the
            // command.
            if (word == "--codepage" || word == "--profile" || word == "--langpack")
                words >> word;
        }
        EXPECT_NE(std::find(help.commands.begin(), help.commands.end(), word), help.commands.end()) << line;
        shown.insert(word);
    }
    for (const std::string& command : help.commands) {
        if (command != "help") {
            EXPECT_EQ(shown.count(command), 1u) << "the README shows no example of " << command;
        }
    }
}

TEST(CliDocsTest, BashCompletesTheCommandsOptionsAndTheirValues)
{
    if (system("command -v bash >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no bash to load the completion into";
    // The completion runs inside this folder, so the file names it can offer are just the two
    // created here.
    std::string folder = testing_support::MakeTempFolder();
    testing_support::WriteFileBytes(folder + "/backup.clb", "");
    testing_support::WriteFileBytes(folder + "/notes.txt", "");
    struct Case {
        const char* line;            // what is typed, the cursor at its end
        std::set<std::string> offered;
    } cases[] = {
        {"quorbel co", {"contacts", "convert", "codepage"}},
        {"quorbel --json gr", {"groups"}},
        {"quorbel --profile p.db con", {"contacts", "convert"}},
        {"quorbel --co", {"--codepage"}},
        {"quorbel import --d", {"--dry-run"}},
        // After the command, only what that command takes; before it, every option.
        {"quorbel export --",
         {"--profile", "--codepage", "--langpack", "--clb", "--cdb", "--file-codepage", "--quiet", "--help",
          "--version"}},
        {"quorbel --profile p.db codepage --",
         {"--profile", "--langpack", "--force", "--quiet", "--help", "--version"}},
        {"quorbel export --d", {}},
        {"quorbel contacts --j", {"--json"}},
        {"quorbel --d", {"--dry-run"}},
        {"quorbel --codepage 125", {"1250", "1251", "1252", "1253", "1254", "1257"}},
        {"quorbel codepage 8", {"866"}},
        {"quorbel add ", {"ICQ", "JABBER"}},
        {"quorbel add ICQ ", {}},
        {"quorbel import b", {"backup.clb"}},
        {"quorbel convert backup.clb n", {"notes.txt"}},
        {"quorbel --langpack n", {"notes.txt"}},
        {"quorbel options Startup", {"StartupImport=", "StartupExport="}},
        {"quorbel options FormatGSICQ=0 Inc", {"IncHiddenContacts="}},
        {"quorbel options Fi", {"FileCodePage="}},
        {"quorbel options I", {"ImportMenu=", "IcqStyleBr=", "IncHiddenContacts="}},
    };
    std::string script = std::string(QUORBEL_BINARY_DIR) + "/quorbel.bash";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string line = c.line;
        std::string words = "(";
        std::istringstream in(line);
        int count = 0;
        for (std::string w; in >> w; ++count)
            words += Quoted(w) + " ";
        // A space at the end means the cursor stands on a new, still empty word. "quorbel add "
        // becomes three words, the last empty, with COMP_CWORD 2; "quorbel co" is two words with
        // COMP_CWORD 1.
        if (line.back() == ' ') {
            words += "'' ";
            ++count;
        }
        words += ")";
        // Sets by hand the variables bash fills before it calls a completion function, then prints
        // COMPREPLY one entry per line. Words and paths are quoted twice: once for the inner
        // script and once as part of the argument of bash -c.
        std::string command = "cd " + Quoted(folder) + " && bash -c " +
                              Quoted("source " + Quoted(script) + "; COMP_WORDS=" + words +
                                     "; COMP_CWORD=" + std::to_string(count - 1) +
                                     "; _quorbel; printf '%s\\n' \"${COMPREPLY[@]}\"") +
                              " 2>/dev/null";
        std::set<std::string> offered;
        for (const std::string& w : Lines(Output(command)))
            if (!w.empty())
                offered.insert(w);
        EXPECT_EQ(offered, c.offered);
    }
    testing_support::RemoveTree(folder);
}

TEST(CliDocsTest, InstallPutsTheProgramItsManualPageAndItsCompletionInPlace)
{
    std::string prefix = testing_support::MakeTempFolder();
    // Installs under a temporary prefix, so the system's own folders stay untouched. The log
    // includes standard error and is shown when a file is missing.
    std::string log = Output("cmake --install " + Quoted(QUORBEL_BINARY_DIR) + " --prefix " + Quoted(prefix) +
                             " 2>&1");
    for (const char* file : {"/bin/quorbel", "/share/man/man1/quorbel.1", "/share/bash-completion/completions/quorbel"})
        EXPECT_TRUE(FileExists(prefix + file)) << file << "\n" << log;
    EXPECT_EQ(ReadFileBytes(prefix + "/share/man/man1/quorbel.1"),
              ReadFileBytes(std::string(QUORBEL_BINARY_DIR) + "/quorbel.1"));
    // Installed without its symbols and debug sections, which the build keeps.
    std::string sections = Output("readelf -S " + Quoted(prefix + "/bin/quorbel") + " 2>&1");
    // Proves that readelf ran and read the program. Without it, the two checks for absent sections
    // would also pass on an error message.
    EXPECT_NE(sections.find(".text"), std::string::npos) << sections;
    EXPECT_EQ(sections.find(".symtab"), std::string::npos) << sections;
    EXPECT_EQ(sections.find(".debug_info"), std::string::npos) << sections;
    testing_support::RemoveTree(prefix);
}

}  // namespace

// Every row of the option table is taken by the parser under each of its
// names, asks for its value when it has one, and is refused in the row's own
// words by a command that does not take it.
TEST(CliFlagsTest, EveryRowOfTheOptionTableIsParsedAndRefusedWhereItDoesNotGo)
{
    using namespace quorbel_cli;
    for (size_t i = 0; i < FlagRowCount; ++i) {
        const FlagRow& row = FlagRows[i];
        SCOPED_TRACE(row.forms);
        for (const char* name : row.names) {
            // Unused places in a row's list of names are null.
            if (name == nullptr)
                continue;
            std::vector<std::string> words = {"quorbel", name};
            // The code page options get a number the parser accepts; for the other options with a
            // value any word will do.
            if (row.value != nullptr)
                words.push_back(std::string(name) == "--codepage" || std::string(name) == "--file-codepage" ? "1251"
                                                                                                         : "file");
            words.push_back("contacts");
            std::vector<char*> argv;
            // The pointers lead into the strings of words, so words must be complete before this
            // loop: a later push_back could move the strings and leave the pointers dangling.
            for (std::string& w : words)
                argv.push_back(w.data());
            Flags c;
            std::string error;
            ASSERT_TRUE(ParseArguments(static_cast<int>(argv.size()), argv.data(), &c, &error)) << name << ": " << error;
            // Just the command is left over, which shows that the parser consumed the flag and,
            // where there is one, its value.
            EXPECT_EQ(c.words, std::vector<std::string>{"contacts"}) << name;
            if (row.value != nullptr) {
                // The program's name and the flag alone, so the value is missing at the end of the
                // line.
                char* alone[] = {words[0].data(), words[1].data()};
                Flags bare;
                EXPECT_FALSE(ParseArguments(2, alone, &bare, &error)) << name;
                EXPECT_EQ(error, std::string(name) + " needs " + row.value);
            }
            // onlyWith holds bits matched against a command's takes; with none set there is no
            // command to refuse the flag.
            if (row.onlyWith == 0)
                continue;
            EXPECT_TRUE(row.given(c)) << name;
            const CommandRow* other = nullptr;
            // Picks the first command that uses a profile and shares no bit with the row, so that
            // the refusal can be put down to the flag.
            for (size_t k = 0; k < CommandCount && other == nullptr; ++k)
                if (Commands[k].profile != ProfileUse::None && (Commands[k].takes & row.onlyWith) == 0)
                    other = &Commands[k];
            ASSERT_NE(other, nullptr) << "every command takes " << name;
            EXPECT_FALSE(CommandTakes(*other, c, &error)) << other->name;
            EXPECT_EQ(error.rfind(row.misplaced, 0), 0u) << error;
        }
    }
}
