// The line writer of CLB and CDB exports.
#include "export/writer.h"

#include <cstring>
#include <string>
#include <unordered_map>

#include "clb/reader.h"
#include "host/groups.h"
#include "host/link.h"
#include "host/name_conversion.h"
#include "host/names.h"
#include "settings/settings.h"

const char* const ProtocolNames[4] = {"ICQ", "JABBER", "MMP", "MSN"};

namespace {

constexpr int GroupListEnd = 32767;   // entries from here on are never searched
constexpr size_t NumberSize = 16;
constexpr int ApparentModeFlagged = 40072;
constexpr char CrLf[] = "\r\n";
constexpr char CrCrLf[] = "\r\r\n";
constexpr char ByteOrderMark[] = "\xef\xbb\xbf";

// Copies at most LineFieldSize - 1 characters of text and a NUL into out.
void CopyField(char* out, const char* text)
{
    size_t n = 0;
    for (; n < LineFieldSize - 1 && text[n] != '\0'; ++n)
        out[n] = text[n];
    out[n] = '\0';
}

// Writes the decimal text of value into out (NumberSize bytes hold any),
// with a minus sign when it is negative, as "%d" and "%u" write it.
void DecimalText(char* out, long long value)
{
    char digits[NumberSize];
    size_t n = 0;
    unsigned long long magnitude =
        value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    size_t at = 0;
    if (value < 0)
        out[at++] = '-';
    while (n > 0)
        out[at++] = digits[--n];
    out[at] = '\0';
}

// Copies a text setting into out (at most LineFieldSize - 1 characters);
// returns 0 when present as text. The value goes back to the host in every case.
int ReadTextField(HANDLE contact, const char* module, const char* setting, char* out)
{
    DBVARIANT value = {};
    value.type = DbvtText;
    value.text = nullptr;
    int missing = ReadSetting(contact, module, setting, &value);
    int result = 1;
    if (missing == 0 && value.type == DbvtText && value.text != nullptr) {
        CopyField(out, value.text);
        result = 0;
    }
    FreeSetting(&value);
    return result;
}

// The nickname the contact list shows, as the database holds it: the user's
// own, else what the display name service gives, else "Unknown".
void ReadStoredNick(HANDLE contact, char* out, size_t outSize)
{
    if (ReadNameSetting(contact, ClistModule, MyHandleSetting, out, outSize) || ReadDisplayName(contact, out, outSize))
        return;
    DBVARIANT value = {};
    value.type = DbvtText;
    value.text = const_cast<char*>(Translate(ClbUnknownNick));
    DatabaseNameOf(value, out, outSize);   // a text always, never missing
}

// Appends piece to line if the line stays within LineSize - 1 characters.
bool Append(char* line, size_t* length, const char* piece)
{
    size_t n = strlen(piece);
    if (*length + n > LineSize - 1)
        return false;
    memcpy(line + *length, piece, n + 1);
    *length += n;
    return true;
}

// The position of the first entry of each full name, and the name asked
// for last with its answer: the group pass writes a group's lines one after
// the other.
struct ExportLookups {
    std::unordered_map<std::string, int> positions;
    std::string lastName;
    int lastPosition = -1;
    bool asked = false;
};
ExportLookups* Lookups = nullptr;

// Walks the group list; calls visit(position, full name) for each named entry
// until it returns true. Returns that position, or -1 at the end of the list.
template <typename Visit>
int FindInGroupList(Visit visit)
{
    bool found = false;
    int number = WalkGroupList([&](int entry, const char* name) {
        found = name != nullptr && visit(entry + 1, name);
        return found;
    }, 0, GroupListEnd);
    return found ? number + 1 : -1;
}

}  // namespace

void BeginExportLookups()
{
    EndExportLookups();
    Lookups = new ExportLookups;
    FindInGroupList([](int position, const char* name) {
        // By the name as it is stored: names that lose letters in the
        // file's code page may look alike there, and are still other groups.
        Lookups->positions.emplace(name, position);   // keeps the first entry of a name
        return false;
    });
}

void EndExportLookups()
{
    delete Lookups;
    Lookups = nullptr;
}

void ReplaceSemicolons(char* text)
{
    size_t length = strlen(text);
    for (size_t i = 0; i < length; ++i)
        if (text[i] == ';')
            text[i] = ':';
}

void ReplaceLineBreaks(char* text)
{
    for (; *text != '\0'; ++text)
        if (*text == '\r' || *text == '\n')
            *text = ' ';
}

int FindGroupPosition(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return 0;
    if (Lookups != nullptr) {
        if (Lookups->asked && Lookups->lastName == name)
            return Lookups->lastPosition;
        auto it = Lookups->positions.find(name);
        const int position = it == Lookups->positions.end() ? -1 : it->second;
        Lookups->lastName = name;
        Lookups->lastPosition = position;
        Lookups->asked = true;
        return position;
    }
    // Outside an export, where no names are converted.
    return FindInGroupList([name](int, const char* entry) { return strcmp(entry, name) == 0; });
}

namespace {

// Writes the contact's line; first: the line starts the file.
int WriteLine(HANDLE contact, HANDLE file, bool first)
{
    DWORD number = 0;
    if (!IncludeHiddenContacts() && ReadNumberSetting(contact, ClistModule, HiddenSetting, &number) == 0 &&
        (number & 0xff) != 0)
        return LineHidden;

    // Nothing the plug-in does changes the format while a line is made.
    const bool cdb = CdbFormat() != 0;
    char identifier[LineFieldSize] = "";
    int kind = ProtocolNone;
    DWORD uin = 0;
    if (ReadNumberSetting(contact, IcqModule, UinSetting, &uin) == 0 && uin != 0) {
        // Our own import reads back only digits, so a CLB line keeps the
        // number unsigned; the mobile clients read the signed text.
        if (cdb)
            DecimalText(identifier, static_cast<int>(uin));
        else
            DecimalText(identifier, static_cast<unsigned>(uin));
        kind = ProtocolIcq;
    }
    if (kind == ProtocolNone && cdb && ReadTextField(contact, JabberModule, JidSetting, identifier) == 0 &&
        identifier[0] != '\0')
        kind = ProtocolJabber;
    if (kind == ProtocolNone)
        return LineNoIdentifier;

    // Names that lose characters in the file's code page count once the line
    // is written. While converting, the group's number is found by the name
    // as the database holds it, the field holds it in the file's code page.
    const bool converting = ConvertingNames();
    bool groupLost = false, nickLost = false;
    // Only an empty text to start with: zeroing the whole buffer for every
    // line cost more than the rest of the line's own work.
    char storedGroup[NameBufferSize];
    storedGroup[0] = '\0';
    char group[LineFieldSize] = "";
    if (converting) {
        if (ReadNameSetting(contact, ClistModule, GroupSetting, storedGroup, sizeof storedGroup)) {
            ReplaceSemicolons(storedGroup);
            ReplaceLineBreaks(storedGroup);
            DatabaseNameToFile(storedGroup, group, sizeof group, &groupLost);
        }
    } else if (ReadTextField(contact, ClistModule, GroupSetting, group) == 0) {
        ReplaceSemicolons(group);
        ReplaceLineBreaks(group);
    }
    // A CLB group field is never empty: a line that starts with ";" would not read back.
    if (group[0] == '\0' && !cdb)
        CopyField(group, ClbNoGroup);

    char storedNick[NameBufferSize];
    char nick[LineFieldSize];
    if (converting) {
        ReadStoredNick(contact, storedNick, sizeof storedNick);
        ReplaceSemicolons(storedNick);
        ReplaceLineBreaks(storedNick);
        DatabaseNameToFile(storedNick, nick, sizeof nick, &nickLost);
    } else {
        const char* name = reinterpret_cast<const char*>(CallHost(SvcGetContactDisplayName,
                                                                  reinterpret_cast<WPARAM>(contact), 0));
        CopyField(nick, name != nullptr ? name : Translate(ClbUnknownNick));
        ReplaceSemicolons(nick);
        ReplaceLineBreaks(nick);
    }

    // The same in both formats, as if the longer line end were used.
    if (strlen(identifier) + strlen(nick) + strlen(group) > LineFieldsLimit)
        return LineTooLong;

    char line[LineSize];
    size_t length = 0;
    line[0] = '\0';
    // A CLB line is at most 490 characters long, so the mark always fits.
    bool marked = first && !cdb && strncmp(group, ByteOrderMark, sizeof ByteOrderMark - 1) == 0;
    bool fits = (!marked || Append(line, &length, ByteOrderMark)) && Append(line, &length, group) &&
                Append(line, &length, ";") && Append(line, &length, identifier) &&
                Append(line, &length, ";") && Append(line, &length, nick) && Append(line, &length, ";");
    if (fits && cdb) {
        int position = FindGroupPosition(converting ? storedGroup : group);
        char number[NumberSize];
        DecimalText(number, position == -1 ? 0 : position + 1);
        DWORD mode = 0;
        bool flagged = ReadNumberSetting(contact, IcqModule, ApparentModeSetting, &mode) == 0 &&
                       static_cast<WORD>(mode) == ApparentModeFlagged;
        fits = Append(line, &length, number) && Append(line, &length, ";") &&
               Append(line, &length, flagged ? "1;" : "0;") && Append(line, &length, "0;") &&
               Append(line, &length, ProtocolNames[kind]) && Append(line, &length, ";");
    }
    if (fits)
        fits = Append(line, &length, IcqStyleLineEnds() ? CrCrLf : CrLf);
    if (!fits)
        return LineTooLong;

    DWORD written = 0;
    // A write that reports success and falls short leaves no error of its own:
    // none is claimed for it.
    if (WriteFile(file, line, static_cast<DWORD>(length), &written, nullptr) && written != length)
        SetLastError(0);
    if (written != length)
        return LineWriteFailed;
    if (groupLost)
        CountLostName(LostGroupName, storedGroup);
    if (nickLost)
        CountLostName(LostNickName, storedNick);
    return LineWritten;
}

}  // namespace

int WriteContactLine(HANDLE contact, HANDLE file)
{
    return WriteLine(contact, file, false);
}

int WriteFirstContactLine(HANDLE contact, HANDLE file)
{
    return WriteLine(contact, file, true);
}
