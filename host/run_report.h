// What an import or an export came to, told to a host that links the plug-in
// in and wants to know (the stand-in's command line), so that it need not
// read that from the boxes' captions and texts, which a language pack turns.
#pragma once

#include "host/platform.h"

// What a report says of the box that follows it.
enum RunOutcome {
    RunImported,                 // the import's summary: count contacts imported, total in the database
    RunExported,                 // the export's summary: count contacts saved, total in the database
    RunContactNotSaved,          // the export left out a contact whose names are too long
    RunFailed,                   // a failure, shown as an error box
    // Told before the import's summary, with no box of their own:
    RunJabberImported,           // count of the contacts imported were Jabber contacts
    RunProtocolsPassedOver,      // count MMP and total MSN lines of a CDB list were passed over
};

// The contacts an export left out, by reason, told before its summary.
struct RunLeftOut {
    int notInFormat;             // no identifier the format holds: not ICQ (CLB), neither ICQ nor Jabber (CDB)
    int hidden;                  // hidden, and hidden contacts are not exported
    int tooLong;                 // names too long for a line
    bool cdb;                    // the export was a CDB list
};

#if QUORBEL_RUN_REPORTS
// Told of each outcome just before its message box; null unless the host
// sets it.
inline void (*RunWatcher)(RunOutcome outcome, int count, int total) = nullptr;
inline void (*LeftOutWatcher)(const RunLeftOut& left) = nullptr;

inline void ReportRun(RunOutcome outcome, int count = 0, int total = 0)
{
    if (RunWatcher != nullptr)
        RunWatcher(outcome, count, total);
}

inline void ReportLeftOut(const RunLeftOut& left)
{
    if (LeftOutWatcher != nullptr)
        LeftOutWatcher(left);
}
#else
// The DLL: nothing links it in, so there is no one to tell.
inline void ReportRun(RunOutcome, int = 0, int = 0) {}
inline void ReportLeftOut(const RunLeftOut&) {}
#endif
