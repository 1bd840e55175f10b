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
#include <sys/types.h>
#include <vector>

namespace devhost::profile {

struct FileHolder {
    int pid = 0;
    std::string program;     // its name, as the system shows it ("miranda32.exe")
};

struct HolderSearch {
    std::vector<FileHolder> holders;
    // Processes of the file's owner (another user) whose open files cannot be
    // read: whether they have the file open cannot be told.
    std::vector<FileHolder> unseen;
};

// The other processes that have the file (device, inode) open or mapped.
// owner: the file's owner, whose processes count when they cannot be seen.
HolderSearch FindFileHolders(dev_t device, ino_t inode, uid_t owner);

// Why a profile at path that another program has open must not be written;
// empty when no other program has it open. fd is the profile, open.
std::string WhyNotWritable(const std::string& path, int fd);

// What a run that only reads the profile at path should know of programs
// that have it open; empty when there are none.
std::string ReadingNotice(const std::string& path);

}  // namespace devhost::profile
