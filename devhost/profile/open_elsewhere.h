// Which other programs have a profile open. The messenger keeps its profile
// open while it runs and writes it in place: a profile replaced under it
// loses everything it writes afterwards, into the old file that no name
// reaches any more.
//
// On Linux every process's open files are under /proc/PID/fd and its mapped
// files in /proc/PID/maps; a file is known by its device and inode, whatever
// name or link reached it. Other runs of this same program are not counted:
// the profile's lock keeps them apart. Wine's server holds the files of the
// programs it serves: it is named only when no program of its own holds the
// file.
#pragma once

#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace devhost::profile {

struct FileHolder {
    int pid = 0;
    std::string program;     // its name, as the system shows it ("miranda32.exe")
};

struct HolderSearch {
    std::vector<FileHolder> holders;
    // Processes whose open files cannot be read (kernel threads aside):
    // whether they have the file open cannot be told.
    std::vector<FileHolder> unseen;
    // Some of unseen belong to another user than the file's owner.
    bool unseenOfOthers = false;
};

// The other processes that have the file (device, inode) open or mapped.
// owner: the file's owner; everyone false counts among unseen only its
// processes, when owner is another user; everyone true counts every
// process that cannot be seen.
HolderSearch FindFileHolders(dev_t device, ino_t inode, uid_t owner, bool everyone = false);

// Why a profile at path that another program has open must not be written;
// empty when no other program has it open. fd is the profile, open: the
// kernel's lease answers first (fd must be this process's only open file of
// it), and the processes are searched only to name the holder, or where the
// lease cannot answer. With fd -1 only the search answers.
std::string WhyNotWritable(const std::string& path, int fd);

// The refusal of a write to the profile at path (st: the file), once the
// lease found it open elsewhere: the programs that hold it, named; empty
// when the search can name none of them.
std::string NamedHolders(const std::string& path, const struct stat& st);
// The refusal when the lease found it open and no holder can be named.
std::string UnnamedHolder(const std::string& path, const struct stat& st);
// The answer of the search alone, for a file whose lease cannot be taken
// (leaseError: why): every process it cannot see counts.
std::string WhyNotWritableUnleased(const std::string& path, const struct stat& st, int leaseError);

// Notes that the file (device, inode) was found open nowhere else by the
// lease, when a run that only reads opened it: ReadingNotice then needs no
// search.
void NoteOpenNowhereElse(dev_t device, ino_t inode);

// What a run that only reads the profile at path should know of programs
// that have it open; empty when there are none.
std::string ReadingNotice(const std::string& path);

}  // namespace devhost::profile
