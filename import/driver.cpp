// The import driver: a whole CLB file into the host's database.
#include "import/import.h"

#include <cstring>

#include "clb/reader.h"
#include "host/allocation_barrier.h"
#include "host/files.h"
#include "host/format.h"
#include "host/link.h"
#include "host/names.h"
#include "import/contacts.h"
#include "settings/settings.h"
#include "ui/chooser.h"

namespace {

constexpr int MaxUinDigits = 10;
constexpr size_t SummarySize = 256;     // at most 255 characters and the NUL

// Copies count characters of text as a C text: a NUL among them ends it.
void CopyField(char* out, const char* text, int count)
{
    int n = 0;
    while (n < count && text[n] != '\0') {
        out[n] = text[n];
        ++n;
    }
    out[n] = '\0';
}

// Adds the contact of a good record; returns 1 when one was created.
int AddRecord(const ClbRecord& record, int lineNumber)
{
    // A field may run up to the line's limit, so each text holds a whole record.
    char group[ClbTextSize], uinText[ClbTextSize], nick[ClbTextSize];
    CopyField(group, record.text, record.groupLength);
    if (record.uinLength > MaxUinDigits) {
        ReportLineProblem(Translate("Too long UIN"), lineNumber, ' ', ' ');
        return 0;
    }
    CopyField(uinText, record.text + record.groupLength, record.uinLength);
    unsigned long long uin = 0;
    for (const char* p = uinText; *p != '\0'; ++p)
        uin = uin * 10 + static_cast<unsigned>(*p - '0');
    // Ten digits can exceed 32 bits; such a number would otherwise become another UIN.
    if (uin > 0xFFFFFFFFull) {
        ReportLineProblem(Translate("Too long UIN"), lineNumber, ' ', ' ');
        return 0;
    }
    // No ICQ number is 0: it would match every contact without a UIN.
    if (uin == 0) {
        ReportLineProblem(Translate("Invalid UIN"), lineNumber, ' ', ' ');
        return 0;
    }
    CopyField(nick, record.text + record.groupLength + record.uinLength, record.nickLength);
    return AddImportedContact(group, static_cast<DWORD>(uin), nick) == AddCreated ? 1 : 0;
}

HANDLE OpenStartupFile()
{
    DBVARIANT path;
    if (ReadOwnText(SetClbPath, &path) != 0)
        return nullptr;
    HANDLE file = OpenFileToRead(path.text);
    FreeSetting(&path);
    return file;
}

}  // namespace

int ImportContacts(int fromStartup)
{
    HANDLE file = fromStartup ? OpenStartupFile()
                              : reinterpret_cast<HANDLE>(ChooseContactFile(0, nullptr, 0));
    if (file == nullptr || file == INVALID_HANDLE_VALUE)
        return 0;

    CallHost(SvcSetSafetyMode, 0, 0);
    int imported = 0;
    bool complete = RunUnlessOutOfMemory([&] {
        BeginImportLookups();
        int lineNumber = 1;
        ClbRecord record;
        memset(&record, 0, sizeof record);
        ClbInput input;
        OpenClbInput(&input, file);
        for (int result = ReadClbLine(&record, &input, lineNumber); result != ClbEndOfFile;
             result = ReadClbLine(&record, &input, lineNumber = NextLineNumber(lineNumber))) {
            if (result == ClbGoodRecord)
                imported += AddRecord(record, lineNumber);
            else if (result != ClbEarlyLineBreak)
                SkipRestOfLine(&input);
        }
    });
    // Whatever the import added stays; the database and the list are put right for it.
    EndImportLookups();
    CallHost(SvcSetSafetyMode, 1, 0);
    CallHost(SvcListBeginRebuild, 0, 0);
    CallHost(SvcListEndRebuild, 0, 0);
    if (!complete) {
        ShowMessage(Translate("Insufficient memory available"), Translate("Error"));
        CloseHandle(file);
        return 0;
    }

    int total = static_cast<int>(CallHost(SvcGetCount, 0, 0));
    char summary[SummarySize];
    FormatBounded(summary, sizeof summary,
                  TranslateFormat(imported == 1 ? "%d contact imported\nThere are %d contacts in the database"
                                                : "%d contacts imported\nThere are %d contacts in the database"),
                  imported, total);
    if (!(fromStartup && imported == 0))
        ShowMessage(summary, Translate("Done"));
    CloseHandle(file);
    return 0;
}
