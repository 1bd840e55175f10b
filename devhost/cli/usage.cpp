// The command line's own description, and the three forms made from it.
#include "devhost/cli/usage.h"

#include <sstream>
#include <vector>

#include "devhost/cli/commands.h"
#include "devhost/cli/option_list.h"
#include "devhost/cli/flag_table.h"
#include "devhost/text/user_codepage.h"

namespace quorbel_cli {

namespace {

constexpr char Synopsis[] = "quorbel [OPTION]... COMMAND [ARGUMENT]...";
constexpr char Purpose[] = "import and export contact lists through the K_Quorbel plug-in";
// Paragraphs are parted by \n\n; the breaks between the string pieces here are no breaks in the
// text. HelpParagraphs and ManParagraphs both read it, so it holds plain text without man macros.
constexpr char Description[] =
    "Imports CLB contact-list backups and the CDB lists of gsICQ / mChat into a messenger profile and exports the "
    "profile as CLB or as a CDB list, through the K_Quorbel plug-in loaded as the messenger loads it. Only start runs its "
    "start-up import and export; for import, export and add the plug-in sees both start-up switches off, and "
    "contacts, groups, options and codepage run on the profile without it.\n"
    "\n"
    "Every message box of the plug-in is printed as [caption] text and answered OK: the summaries on standard "
    "output, problems on standard error. On a terminal an import shows on standard error how far it has read "
    "its file; a failed write of an export is followed by the system's reason.";

// Wrap counts a byte as a column, so the limit fits only texts in ASCII, and a single word longer
// than this still runs past it.
constexpr size_t HelpWidth = 79;
constexpr size_t HelpIndent = 25;   // where the help's descriptions start

// A separator at the very end adds no empty part: "a\n\nb\n" split at the line feed gives "a", ""
// and "b". An empty text gives no parts at all, so a caller that uses back() needs a text that is
// not empty.
std::vector<std::string> Split(const std::string& text, char at)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, at))
        parts.push_back(part);
    return parts;
}

// The words of text as lines of at most HelpWidth columns: the first goes on
// from column firstColumn, the others start indent spaces in.
std::string Wrap(const std::string& text, size_t indent, size_t firstColumn)
{
    // line holds the words not written yet, and column is where line begins on the screen. The
    // caller must have written the first line's own prefix up to firstColumn.
    std::string out, line;
    size_t column = firstColumn;
    for (const std::string& word : Split(text, ' ')) {
        if (word.empty())
            continue;
        // The 1 is the space before the word. With column 25 and a line of 50 characters, a word
        // of 3 makes 79 and fits, one of 4 makes 80 and starts a new line. A word on an empty line
        // is taken whatever its length, so it is never cut.
        if (!line.empty() && column + line.size() + 1 + word.size() > HelpWidth) {
            out += line + "\n" + std::string(indent, ' ');
            line.clear();
            column = indent;
        }
        line += (line.empty() ? "" : " ") + word;
    }
    // The last line is still unwritten here; the result ends in a line feed even for a text
    // without words.
    return out + line + "\n";
}

// Lays out one titled list of the help. Each item needs at least one form, as the last is taken
// with back(); it shares its line with the start of the description if there is room.
std::string HelpItems(const char* title, const UsageItem* items, size_t count)
{
    std::string out = std::string(title) + ":\n";
    for (size_t i = 0; i < count; ++i) {
        std::vector<std::string> forms = Split(items[i].forms, '\n');
        for (size_t f = 0; f + 1 < forms.size(); ++f)
            out += "  " + forms[f] + "\n";
        std::string last = "  " + forms.back();
        // Two spaces at least stay between form and description. With the leading two, a form of
        // 21 characters gives 23 and the description follows on its line; one of 22 gives 24, 24 +
        // 1 reaches 25, and the description goes below.
        if (last.size() + 1 >= HelpIndent) {
            out += last + "\n" + std::string(HelpIndent, ' ');
        } else {
            out += last + std::string(HelpIndent - last.size(), ' ');
        }
        out += Wrap(items[i].text, HelpIndent, HelpIndent);
    }
    return out;
}

// The paragraphs of a text; an example paragraph's lines start with two spaces.
std::vector<std::string> Paragraphs(const std::string& text)
{
    std::vector<std::string> out;
    std::string current;
    for (const std::string& line : Split(text, '\n')) {
        if (line.empty()) {
            // Only a paragraph with text is stored, so empty lines at the start, or several in a
            // row, make no empty paragraphs.
            if (!current.empty())
                out.push_back(current);
            current.clear();
            continue;
        }
        // The line feeds inside a paragraph are kept: an example is printed by its lines, and
        // HelpParagraphs turns them into spaces for the rest.
        current += (current.empty() ? "" : "\n") + line;
    }
    if (!current.empty())
        out.push_back(current);
    return out;
}

// Decided by the start of the paragraph alone, so running text put under an example line in the
// same paragraph would not be wrapped either.
bool IsExample(const std::string& paragraph)
{
    return paragraph.compare(0, 2, "  ") == 0;
}

std::string HelpParagraphs(const std::string& text)
{
    std::string out;
    for (const std::string& p : Paragraphs(text)) {
        // An empty line goes before running text but not before an example, which therefore stands
        // right under the sentence that introduces it: "[Done]" in the language pack note follows
        // "e.g." directly.
        if (!out.empty() && !IsExample(p))
            out += "\n";
        if (IsExample(p)) {
            out += p + "\n";
        } else {
            std::string joined = p;
            for (char& c : joined)
                if (c == '\n')
                    c = ' ';
            out += Wrap(joined, 0, 0);
        }
    }
    return out;
}

// A text for the man macros: backslashes and hyphens escaped, and nothing
// that a line start would take for a request.
std::string Roff(const std::string& text)
{
    // Friends\School becomes Friends\eSchool, and --dry-run becomes \-\-dry\-run, as man may set a
    // bare hyphen as a typographic one that cannot be pasted into a shell.
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // The guard is added after the escaping, or its own backslash would be escaped too. A line
    // .dat becomes \&.dat, where \& prints nothing but moves the dot from the line start. Each
    // line gets a line feed, and callers rely on that to begin their next macro on a new line.
    std::string guarded;
    for (const std::string& line : Split(out, '\n'))
        guarded += (line.size() > 0 && (line[0] == '.' || line[0] == '\'') ? "\\&" : "") + line + "\n";
    return guarded;
}

std::string ManItems(const UsageItem* items, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        // With the forms add ICQ UIN NICK [GROUP] and add JABBER JID NICK [GROUP], the second is
        // preceded by .PD 0, which takes away the gap before its .TP; both tags then stand over
        // one description.
        std::vector<std::string> forms = Split(items[i].forms, '\n');
        // Forms after the first go right under it, without a gap.
        for (size_t f = 0; f < forms.size(); ++f)
            out += std::string(f > 0 ? ".PD 0\n" : "") + ".TP\n.B " + Roff(forms[f]);
        // .PD without a number brings back the usual gap, or the items after one with several
        // forms would be set without it.
        out += std::string(forms.size() > 1 ? ".PD\n" : "") + Roff(items[i].text);
    }
    return out;
}

// Running text is left to man to fill. An example goes between .nf and .fi, which keep its line
// breaks; .fi can follow at once because Roff ends its text with a line feed.
std::string ManParagraphs(const std::string& text)
{
    std::string out;
    for (const std::string& p : Paragraphs(text)) {
        if (IsExample(p))
            out += ".PP\n.RS\n.nf\n" + Roff(p) + ".fi\n.RE\n";
        else
            out += ".PP\n" + Roff(p);
    }
    return out;
}

// The help lines of every command, in the table's order.
std::vector<UsageItem> CommandUsage()
{
    // An entry with null forms is an unused place in a command's usage and is passed over.
    std::vector<UsageItem> items;
    for (size_t i = 0; i < CommandCount; ++i)
        for (const UsageItem& item : Commands[i].usage)
            if (item.forms != nullptr)
                items.push_back(item);
    return items;
}

// The arms of the completion's case for each command's words.
std::string CompletionArms()
{
    // Bash takes the first arm of a case that matches, so the order here is a ranking: a command
    // marked for files gets file names even if it is marked for options or first words as well.
    std::string files, arms;
    for (size_t i = 0; i < CommandCount; ++i)
        if (Commands[i].completesFiles)
            files += (files.empty() ? "" : "|") + std::string(Commands[i].name);
    // The file commands share one arm, written as A|B). With none of them the arm is left out,
    // since an empty pattern would be a syntax error in the script.
    if (!files.empty())
        arms += "        " + files + ")\n"
                "            compopt -o filenames 2>/dev/null\n"
                "            COMPREPLY=($(compgen -f -- \"$cur\")) ;;\n";
    // Each name is offered with its = already there; compopt -o nospace below then leaves the
    // cursor right after it for the value.
    std::string names;
    for (const OptionEntry& o : OptionTable)
        names += (names.empty() ? "" : " ") + std::string(o.name) + "=";
    names += " " + std::string(FileCodePageSetting) + "=";
    for (size_t i = 0; i < CommandCount; ++i)
        if (Commands[i].completesOptions)
            arms += "        " + std::string(Commands[i].name) + ")\n"
                    "            compopt -o nospace 2>/dev/null\n"
                    "            COMPREPLY=($(compgen -W '" + names + "' -- \"$cur\")) ;;\n";
    // These words fit only the place right after the command. at is the script's own variable, set
    // by the loop in BashCompletion: for quorbel -q add, at is 2 and first words are offered at
    // place 3. They stand between single quotes, so they must not contain one.
    for (size_t i = 0; i < CommandCount; ++i)
        if (Commands[i].firstWords != nullptr)
            arms += "        " + std::string(Commands[i].name) +
                    ") if ((COMP_CWORD == at + 1)); then COMPREPLY=($(compgen -W '" + Commands[i].firstWords +
                    "' -- \"$cur\")); fi ;;\n";
    return arms;
}

std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The options as the help shows them, from their table.
std::vector<UsageItem> OptionUsage()
{
    std::vector<UsageItem> items;
    for (size_t i = 0; i < FlagRowCount; ++i)
        items.push_back({FlagRows[i].forms, FlagRows[i].help});
    return items;
}

}  // namespace

// HelpText and ManualPage give these as sections in this order, after the options. The texts go
// through Roff for the manual page, so they hold no macros; a backslash the reader should see is
// written twice.
const UsageNote UsageNotes[] = {
    {"Code pages",
     "The plug-in and the files see bytes, as on Windows: a profile has one ANSI code page, windows-1252 for a "
     "new profile and for one made before profiles had a code page, and CLB and CDB files are imported and "
     "exported byte for byte. Only what the command line takes and shows is converted: the texts given to add, "
     "from the terminal's encoding (the locale's; UTF-8 in the C locale) into the code page, and everything "
     "shown, out of it. A character that the code page cannot hold is refused, and nothing is stored. File "
     "names are the file system's own and are not converted. The plug-in's option FileCodePage (or "
     "--file-codepage for one run) names the code page of the CLB and CDB files instead: 65001 for UTF-8, or "
     "an ANSI code page such as 1251. The import then decodes the names from it and stores them as UTF-8, as "
     "the messenger's Unicode version keeps them, and the export writes them in it, a character it lacks as ? "
     "(one message counts the names that lost one); a line whose bytes are not valid in it is refused, and a "
     "code page the system cannot use for a file is said and taken as none. With none named, an export of "
     "names kept as UTF-8 writes them in the profile's code page, with the same ? and message. contacts and "
     "groups show a UTF-8 name as itself, an ANSI one in the profile's code page. A CLB file that reads as "
     "UTF-8, imported with no code page named into a profile of an ANSI code page, is warned of."},
    {"CDB lists",
     "The import takes a CLB file or a CDB list, as its first line that is not empty says, whatever the file's "
     "name: a line of seven fields, each ended by ;, whose seventh is ICQ, JABBER, MMP or MSN makes the file a "
     "CDB list. An ICQ line imports as the CLB line of the same group, UIN and nickname (its flag 1 also sets "
     "the contact's ApparentMode), a JABBER line as a Jabber contact unless one of its JID (in any letter case) "
     "is there; an empty group field is no group. MMP and MSN lines are passed over and counted in the summary. "
     "A line that is no CDB line is reported by its number as a CLB file's bad lines are. A conversion of a CDB "
     "list to CLB says how many of its lines a CLB file cannot hold (Jabber, MMP and MSN)."},
    {"Language pack",
     "The messenger's own format, a langpack_<language>.txt file. The first line is \"Miranda Language Pack "
     "Version 1\", header lines such as \"Locale: 0407\" follow, then each English text in brackets with its "
     "translation on the next line, e.g.\n"
     "\n"
     "  [Done]\n"
     "  Fertig\n"
     "  [%d contacts imported\\nThere are %d contacts in the database]\n"
     "  %d Kontakte importiert\\nDie Datenbank hat %d Kontakte\n"
     "\n"
     "\\n stands for a line break, \\t for a tab; lines starting with ; are comments. A file with a UTF-8 "
     "byte-order mark is UTF-8, any other is in the ANSI code page of its Locale; its texts are converted into "
     "the run's code page, and one that the code page cannot hold is left out with a warning. A translation "
     "must keep the format codes (%d, %s) of its English text in their order. The plug-in's texts are listed "
     "in K_Quorbel-langpack-template.txt."},
    {"Profiles of the messenger",
     "A file that starts with the messenger's profile signature, or a new file whose name ends in .dat, is the "
     "messenger's own profile (Profile/NAME/NAME.dat): every command works on it as on quorbel's own, e.g. "
     "quorbel --profile ~/Miranda/Profile/me/me.dat export contacts.cdb. Close the messenger first: it keeps "
     "its profile open while it runs and writes it in place, and whatever it wrote into a profile replaced under "
     "it would be lost. A command that would change a profile (of either kind) that another program has open "
     "or mapped changes nothing, names that program and its process, and exits with 1; one that only reads (import "
     "--dry-run too, which stores nothing) goes on and says that the program may hold newer data. Its texts are read in the code page --codepage gives, else in the one 'quorbel codepage "
     "CP' keeps for it in quorbel's own configuration ($XDG_CONFIG_HOME/quorbel/messenger-codepages), else in "
     "windows-1252: it names none, and quorbel stores nothing of its own in it; UTF-8 texts are converted into "
     "that code page, and one it cannot hold is named in a warning, reaches the plug-in as the messenger's "
     "database gives it (in 16-bit characters) and stays in the file as it is. A change is written as a "
     "new file beside the profile and renamed over it, with the message history and every setting it does not "
     "concern kept as they were, the old file's owner, group and mode, and links to it; contacts, groups, export, "
     "options and codepage leave the file as it is, and import and add store only contacts and groups in it."},
    {"Undo",
     "Before a run changes the contacts or settings of a profile that exists, quorbel keeps the profile as it is "
     "beside it, as PROFILE.before-last-change (where the profile really lives, links followed), with the "
     "profile's owner, group and mode; once the run has changed the profile, that copy replaces the one kept "
     "before, so there is never more than one, and 'quorbel undo' puts it back. A run that changes nothing keeps "
     "the copy there is. The copy takes as much disk as the profile did before the change: for quorbel's own "
     "profile it is a copy of the file, written before each such run, which also needs that much free space while "
     "it runs; the messenger's profile is replaced whole by every change, and the file as it was is kept under the "
     "copy's name, so keeping it writes nothing, but its disk is not given back until the copy is replaced or put "
     "back. Delete the copy to free it. What the profile looked like right after the change is noted in "
     "$XDG_CONFIG_HOME/quorbel/last-changes; when the profile no longer looks so, something else has written it "
     "and undo is refused. A profile that quorbel's last change made has no copy: undo says so, and removes nothing."},
    {"Profiles that cannot be written",
     "A profile that cannot be written (the file, or the folder that would keep its journal) can still be "
     "listed with contacts, groups, options and codepage; start does not run its start-up import then, and the "
     "other commands refuse to start."},
    {"Exit status",
     "0 success; 1 the run failed or was cancelled (a file or the profile could not be used, also a profile "
     "that is damaged or read-only, the plug-in reported an error, or a code page change was refused); 2 bad "
     "usage (a wrong command line, a text that the profile's code page cannot hold, or an export or conversion "
     "file that is the profile or one of its files); 3 an import (import, convert, or start's start-up import) was "
     "done, but the plug-in refused some lines of the CLB file or CDB list, which were not imported. A warning about a line "
     "that was imported is shown and keeps the status 0."},
    {"Environment",
     "One program uses a profile at a time (several may list a read-only one together); another one waits for "
     "it up to QUORBEL_BUSY_TIMEOUT seconds (default 5) and then gives up. XDG_DATA_HOME and HOME say where the "
     "default profile lives; the locale (LC_ALL, LC_CTYPE, LANG) gives the terminal's encoding."},
    {"Files",
     "$XDG_DATA_HOME/quorbel/profile.db, else ~/.local/share/quorbel/profile.db: the profile, an SQLite "
     "database, made on first use.\n"
     "\n"
     "A file name \"-\" is standard input for import and for convert's IN, and standard output for export and "
     "for convert's OUT; the summaries then go to standard error."},
    {"Examples",
     "  quorbel import backup.clb\n"
     "  quorbel import --dry-run backup.clb\n"
     "  quorbel export contacts.cdb\n"
     "  quorbel export --clb - | gzip > backup.clb.gz\n"
     "  quorbel convert backup.clb contacts.cdb\n"
     "  quorbel import contacts.cdb\n"
     "  quorbel convert contacts.cdb backup.clb\n"
     "  quorbel add ICQ 12345678 Anna 'Friends\\School'\n"
     "  quorbel options FormatGSICQ=0 StartupImport=1 ClbPath=$HOME/backup.clb\n"
     "  quorbel --codepage 1251 convert kontakty.clb kontakty.cdb"},
    {"See also",
     "sqlite3(1), iconv(1); K_Quorbel-readme.txt, the read-me of the plug-in for the messenger."},
};
// The header declares the array without its length, so sizeof works only here, and other files
// need this count.
const size_t UsageNoteCount = sizeof UsageNotes / sizeof UsageNotes[0];

std::string HelpText()
{
    std::vector<UsageItem> commands = CommandUsage();
    std::vector<UsageItem> options = OptionUsage();
    std::string out = std::string("Usage: ") + Synopsis + "\n" + HelpParagraphs(Description) + "\n" +
                      HelpItems("Commands", commands.data(), commands.size()) + "\n" +
                      HelpItems("Options", options.data(), options.size());
    for (size_t i = 0; i < UsageNoteCount; ++i)
        out += "\n" + std::string(UsageNotes[i].title) + ":\n" + HelpParagraphs(UsageNotes[i].text);
    return out;
}

// Each .SH counts only at the start of a line, which holds because Roff and the functions built on
// it end in a line feed. version goes into .TH as it is, without Roff.
std::string ManualPage(const std::string& version)
{
    std::string out = ".TH QUORBEL 1 \"\" \"quorbel " + version + "\" \"User Commands\"\n";
    out += ".SH NAME\nquorbel \\- " + Roff(Purpose);
    out += ".SH SYNOPSIS\n" + Roff(Synopsis);
    out += ".SH DESCRIPTION\n" + ManParagraphs(Description);
    std::vector<UsageItem> commands = CommandUsage();
    out += ".SH COMMANDS\n" + ManItems(commands.data(), commands.size());
    std::vector<UsageItem> options = OptionUsage();
    out += ".SH OPTIONS\n" + ManItems(options.data(), options.size());
    for (size_t i = 0; i < UsageNoteCount; ++i)
        out += ".SH " + Upper(UsageNotes[i].title) + "\n" + ManParagraphs(UsageNotes[i].text);
    return out;
}

namespace {

// The option words ("--json", "-q", ...) of the rows a command with the
// CommandOption bits takes goes with (every row when all is true), space
// apart; the words of those that take a value go to *valued, "|" apart.
std::string OptionWords(unsigned takes, bool all, std::string* valued)
{
    std::string options;
    for (size_t i = 0; i < FlagRowCount; ++i) {
        // A row with onlyWith 0 goes with every command; the others need a bit in common with
        // takes. With onlyWith 6, a command whose takes is 4 gets the option and one whose takes
        // is 1 does not.
        if (!all && FlagRows[i].onlyWith != 0 && (takes & FlagRows[i].onlyWith) == 0)
            continue;
        std::vector<std::string> words = Split(FlagRows[i].forms, ' ');
        for (size_t w = 0; w < words.size(); ++w) {
            std::string word = words[w];
            // In a form such as "-q, --quiet" the first word still has its comma, which is no part
            // of the option.
            if (!word.empty() && word.back() == ',')
                word.pop_back();
            // This passes over the placeholders of values as well as a lone - and --, which name
            // no option.
            if (word.size() < 2 || word[0] != '-' || word == "--")
                continue;
            options += (options.empty() ? "" : " ") + word;
            // An option takes a value if a word without a leading hyphen follows it: --profile
            // PATH puts --profile into *valued, while in "-q, --quiet" the word after -q is an
            // option again.
            if (valued != nullptr && w + 1 < words.size() && words[w + 1][0] != '-')
                *valued += (valued->empty() ? "" : "|") + word;
        }
    }
    return options;
}

// The arms of the completion's case for an option word after each command:
// only the options that command takes. Before the command, every option.
std::string OptionArms()
{
    // Each arm sets the script's words to what this command takes. Before a command is typed no
    // arm matches, and words keeps the full list it began with.
    std::string arms;
    for (size_t i = 0; i < CommandCount; ++i)
        arms += "            " + std::string(Commands[i].name) + ") words='" +
                OptionWords(Commands[i].takes, false, nullptr) + "' ;;\n";
    return arms;
}

}  // namespace

// Made once, at the first call; being static, the string outlives the call and the pointer stays
// good.
const char* ListedCodePages()
{
    static const std::string words = devhost::OfferedCodePageNumbers(" ");
    return words.c_str();
}

std::string BashCompletion()
{
    // Each command's name; every word of an option's forms that starts with "-".
    std::string commands, valued;
    for (size_t i = 0; i < CommandCount; ++i)
        commands += (commands.empty() ? "" : " ") + std::string(Commands[i].name);
    // This call also fills valued, which the script uses twice as a case pattern, so it must come
    // before the text is put together.
    std::string options = OptionWords(0, true, &valued);
    // The script's steps depend on their order. An option's value comes first, and --codepage has
    // its arm ahead of the general one, which offers file names. The loop then finds the command,
    // jumping over such values: for quorbel --profile x import, i goes from 1 to 3 and at becomes
    // 3. Last, a word with a leading hyphen gets options, any other the command's own arm, or the
    // command names while there is no command.
    return "# bash completion for quorbel                             -*- shell-script -*-\n"
           "\n"
           "_quorbel()\n"
           "{\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    local commands='" + commands + "'\n"
           "    local options='" + options + "'\n"
           "    COMPREPLY=()\n"
           "    case $prev in\n"
           "        --codepage) COMPREPLY=($(compgen -W '" + ListedCodePages() + "' -- \"$cur\")); return ;;\n"
           "        " + valued + ")\n"
           "            compopt -o filenames 2>/dev/null\n"
           "            COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n"
           "    esac\n"
           "    # The command is the first word that is neither an option nor an option's value.\n"
           "    local i command= at=0\n"
           "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "        case ${COMP_WORDS[i]} in\n"
           "            " + valued + ") ((i++)) ;;\n"
           "            -*) ;;\n"
           "            *) if [[ -z $command ]]; then command=${COMP_WORDS[i]}; at=$i; fi ;;\n"
           "        esac\n"
           "    done\n"
           "    if [[ $cur == -* ]]; then\n"
           "        local words=$options\n"
           "        case $command in\n"
           + OptionArms() +
           "        esac\n"
           "        COMPREPLY=($(compgen -W \"$words\" -- \"$cur\")); return\n"
           "    fi\n"
           "    case $command in\n"
           "        '') COMPREPLY=($(compgen -W \"$commands\" -- \"$cur\")) ;;\n"
           + CompletionArms() +
           "    esac\n"
           "}\n"
           "complete -F _quorbel quorbel\n";
}

}  // namespace quorbel_cli
