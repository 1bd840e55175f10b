// The import driver: a whole CLB file into the host's database.
#include "import/import.h"

#include <cstring>

#include "clb/format.h"
#include "clb/reader.h"
#include "host/allocation_barrier.h"
#include "host/files.h"
#include "host/format.h"
#include "host/link.h"
#include "host/name_conversion.h"
#include "host/names.h"
#include "host/run_report.h"
#include "host/sizes.h"
#include "import/cdb_import.h"
#include "import/contacts.h"
#include "import/list_hold.h"
#include "settings/settings.h"
#include "ui/chooser.h"
#include "ui/progress_window.h"

int AddRecord(const ClbRecord& record, int lineNumber)
{
    char group[ClbTextSize], nick[ClbTextSize];
    ClbGroup(record, group);
    DWORD uin = 0;
    int uinResult = ClbUin(record, &uin);
    if (uinResult == ClbUinTooLong) {
        ReportLineProblem(Translate("Too long UIN"), lineNumber, ' ', ' ');
        return 0;
    }
    if (uinResult == ClbUinZero) {
        ReportLineProblem(Translate("Invalid UIN"), lineNumber, ' ', ' ');
        return 0;
    }
    ClbNick(record, nick);
    int added = AddImportedContact(group, uin, nick);
    if (added == AddInvalidName) {
        CountInvalidLine();
        ReportLineProblem(Translate("Characters not valid in the file's code page"), lineNumber, ' ', ' ');
    }
    return added == AddCreated ? 1 : 0;
}

namespace {

// Asks for the file in the open dialog; null when cancelled,
// INVALID_HANDLE_VALUE when it cannot be opened.
HANDLE OpenChosenFile()
{
    char path[ChooserPathSize];
    return ChooseContactFile(ChooseToOpen, path, sizeof path) == 1 ? OpenFileToRead(path) : nullptr;
}

HANDLE OpenStartupFile()
{
    DBVARIANT path;
    if (ReadOwnText(ClbPathSetting, &path) != 0)
        return nullptr;
    HANDLE file = OpenFileToRead(path.text);
    // The text belongs to the host, so it is released only after the file has been opened by it.
    FreeSetting(&path);
    return file;
}

}  // namespace

int ImportContacts(int fromStartup)
{
    RunProgress run;
    if (!BeginRun(&run))
        return 0;
    HANDLE file = fromStartup ? OpenStartupFile() : OpenChosenFile();
    if (file == nullptr || file == INVALID_HANDLE_VALUE) {
        EndRun(&run);
        return 0;
    }

    StartProgress(&run, file);
    BeginNameConversion(FileCodePage());
    CallHost(SvcSetSafetyMode, 0, 0);
    ListHold hold;
    HoldContactList(&hold, run.fileSize);
    int imported = 0;
    CdbImportCounts cdb = {};
    bool complete = RunUnlessOutOfMemory([&] {
        BeginImportLookups();
        int lineNumber = 1;
        ClbRecord record;
        memset(&record, 0, sizeof record);
        ClbInput input;
        OpenClbInput(&input, file);
        if (DetectContactFileFormat(&input) == ContactFileCdb) {
            ImportCdbLines(&input, &cdb);
            imported = cdb.imported;
            return;
        }
        for (int result = ReadClbLine(&record, &input, lineNumber); result != ClbEndOfFile;
             result = ReadClbLine(&record, &input, lineNumber = NextLineNumber(lineNumber))) {
            if (result == ClbGoodRecord)
                imported += AddRecord(record, lineNumber);
            else if (ClbRestOfLineUnread(result))
                SkipRestOfLine(&input);
            StepRun(&run);
        }
    });
    // Whatever the import added stays; the database and the list are put right for it.
    EndImportLookups();
    CallHost(SvcSetSafetyMode, 1, 0);
    ReleaseContactList(&hold);
    EndRun(&run);
    if (!complete) {
        ReportRun(RunFailed);
        ShowMessage(Translate("Insufficient memory available"), Translate("Error"));
        EndNameConversion();
        CloseHandle(file);
        return 0;
    }

    int total = static_cast<int>(CallHost(SvcGetCount, 0, 0));
    char summary[ImportSummarySize];
    FormatBounded(summary, sizeof summary,
                  TranslateFormat(imported == 1 ? "%d contact imported\nThere are %d contacts in the database"
                                                : "%d contacts imported\nThere are %d contacts in the database"),
                  imported, total);
    AddPassedOverLine(summary, sizeof summary, cdb);
    if (!(fromStartup && imported == 0)) {
        // The summary as it always was, then what the code page came to.
        char shown[ExportSummarySize];
        FormatBounded(shown, sizeof shown, "%s", summary);
        AppendCodePageNotes(shown, sizeof shown, false);
        ReportCdbCounts(cdb);
        ReportRun(RunImported, imported, total);
        ShowMessage(shown, Translate("Done"));
    } else {
        ShowCodePageNotes(false);
    }
    ShowLostNames(false);
    EndNameConversion();
    CloseHandle(file);
    return 0;
}
