// The commands of `quorbel`, one row each: how the words after its name are
// read, what is checked before it runs, what it needs, the options it goes
// with, its lines in the help and its completion, and what runs it. The help,
// the manual page and the bash completion are made from the same rows.
#pragma once

#include <string>

#include "devhost/cli/arguments.h"
#include "devhost/cli/request.h"
#include "devhost/cli/session.h"
#include "devhost/cli/usage.h"

namespace quorbel_cli {

enum class ProfileUse {
    None,        // nothing is opened: the command runs before anything else is looked at
    Own,         // a profile of its own that lives in memory; the user's is not even made
    User,        // the user's profile, made on first use
};

// The options that go with some commands only.
enum CommandOption : unsigned {
    TakesJson = 1u << 0,         // --json
    TakesFormat = 1u << 1,       // --clb, --cdb
    TakesDryRun = 1u << 2,       // --dry-run
    TakesForce = 1u << 3,        // --force
    TakesRunCodePage = 1u << 4,  // --codepage
    TakesFileCodePage = 1u << 5, // --file-codepage
};

struct CommandRow {
    const char* name;
    UsageItem usage[2];              // its help: a second form with a text of its own, or {}
    // Reads r->words into r; false, with error set, when they do not fit.
    // Null: the command takes whatever follows.
    bool (*parse)(const Flags& c, Request* r, std::string* error) = nullptr;
    // The files it reads and writes, before the profile is looked at; the
    // exit status when it cannot run, else -1. Null: none.
    int (*check)(const Request& r) = nullptr;
    // A file it writes that is one of the profile's files at profilePath;
    // the exit status when there is one, else -1. Null: it writes none.
    int (*refuse)(const std::string& profilePath, const Request& r) = nullptr;
    // The files of r that "-" may name: the one it reads, then read from
    // standard input, and the one it writes, then written to standard
    // output. Null: none.
    std::string Request::*fileFromInput = nullptr;
    std::string Request::*fileToOutput = nullptr;
    ProfileUse profile = ProfileUse::None;
    // A --profile PATH that is not there is made by it; for the others it is
    // refused (a mistyped name would otherwise become an empty profile).
    bool makesProfile = false;
    // What it changes in the profile when its words ask for a change (see
    // Request::changes); the profile's store decides what it keeps of it.
    devhost::profile::Changes changes = devhost::profile::Changes::Nothing;
    bool loadsPlugin = false;        // false: runs on the profile alone; the plug-in is not loaded
    // The settings it shows, the only ones the host is given of a profile
    // that can pass over the rest. Null: every setting.
    devhost::profile::SettingFilter shows = nullptr;
    // It lists the contacts, which a store may read straight from the
    // profile, past the host (ProfileStore::ReadListing).
    bool listsContacts = false;
    // Readies r for the run's code page cp; false, with error set, for a
    // usage error. Null: nothing to do.
    bool (*prepare)(Request* r, int cp, std::string* error) = nullptr;
    unsigned takes = 0;              // the CommandOption values it goes with
    bool completesFiles = false;     // its words are file names
    const char* firstWords = nullptr;  // the words its first word is completed from, or null
    bool completesOptions = false;   // its words are NAME=VALUE of the plug-in's options
    // Runs once the plug-in is about to load, with the run's code page cp
    // (a warning about the file, say). Null: nothing.
    void (*beforePlugin)(const Request& r, int cp) = nullptr;
    bool startsMessenger = false;    // the messenger's start: the start-up runs run; else it is already up
    // Runs it; returns the exit status (exit_codes.h). s is null for ProfileUse::None.
    int (*run)(Session* s, const Flags& c, const Request& r) = nullptr;
};

extern const CommandRow Commands[];
extern const size_t CommandCount;

// The row of the command called name; null when there is none.
const CommandRow* FindCommand(const std::string& name);

// False, with error set, when c gives an option that row does not go with.
bool CommandTakes(const CommandRow& row, const Flags& c, std::string* error);

}  // namespace quorbel_cli
