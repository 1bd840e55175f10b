// The import's progress, from the plug-in's own file calls.
#include "devhost/cli/progress.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "win32/file_calls.h"

namespace quorbel_cli {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto UpdateEvery = std::chrono::milliseconds(250);

// The time between two drawings: 250 ms, or QUORBEL_PROGRESS_INTERVAL_MS
// (0 to 60000), which lets a test see the line however fast the import is.
Clock::duration Interval()
{
    const char* text = getenv("QUORBEL_PROGRESS_INTERVAL_MS");
    if (text == nullptr || *text == '\0')
        return UpdateEvery;
    char* end = nullptr;
    long ms = strtol(text, &end, 10);
    if (*end != '\0' || ms < 0 || ms > 60000)
        return UpdateEvery;
    return std::chrono::milliseconds(ms);
}

// What is watched; one import at a time, on the plug-in's one thread.
struct Watched {
    std::string path;
    long long size = 0;
    HANDLE file = nullptr;       // the plug-in's handle of path, once it is open
    long long read = 0;
    Clock::duration every;       // between two drawings
    Clock::time_point next;      // when the line is drawn again
    bool lineShown = false;
    FileCalls saved;
};
Watched watched;

void Draw()
{
    int percent = watched.size > 0 ? static_cast<int>(watched.read * 100 / watched.size) : 100;
    fprintf(stderr, "\rquorbel: importing: %d%%\033[K", percent > 100 ? 100 : percent);
    fflush(stderr);
    watched.lineShown = true;
}

HANDLE WINAPI WatchedCreate(LPCSTR name, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security, DWORD creation,
                            DWORD flags, HANDLE templateFile)
{
    HANDLE h = watched.saved.createFile(name, access, share, security, creation, flags, templateFile);
    if (name != nullptr && watched.path == name && h != INVALID_HANDLE_VALUE) {
        watched.file = h;
        watched.read = 0;
        watched.next = Clock::now() + watched.every;
    }
    return h;
}

BOOL WINAPI WatchedRead(HANDLE file, LPVOID buffer, DWORD size, LPDWORD got, OVERLAPPED* overlapped)
{
    BOOL ok = watched.saved.readFile(file, buffer, size, got, overlapped);
    if (file == watched.file && watched.file != nullptr && got != nullptr) {
        watched.read += *got;
        Clock::time_point now = Clock::now();
        if (now >= watched.next) {
            Draw();
            watched.next = now + watched.every;
        }
    }
    return ok;
}

BOOL WINAPI WatchedClose(HANDLE file)
{
    if (file == watched.file && watched.file != nullptr) {
        watched.file = nullptr;
        ClearProgressLine();
    }
    return watched.saved.closeHandle(file);
}

}  // namespace

ImportProgress::ImportProgress(const std::string& path, bool shown)
{
    struct stat st;
    if (!shown || !isatty(STDERR_FILENO) || stat(path.c_str(), &st) != 0)
        return;
    watched = Watched{};
    watched.path = path;
    watched.size = st.st_size;
    watched.every = Interval();
    watched.saved = NativeFileCalls;
    NativeFileCalls.createFile = WatchedCreate;
    NativeFileCalls.readFile = WatchedRead;
    NativeFileCalls.closeHandle = WatchedClose;
    watching_ = true;
}

ImportProgress::~ImportProgress()
{
    if (!watching_)
        return;
    ClearProgressLine();
    NativeFileCalls = watched.saved;
    watched = Watched{};
}

void ClearProgressLine()
{
    if (!watched.lineShown)
        return;
    fputs("\r\033[K", stderr);
    fflush(stderr);
    watched.lineShown = false;
}

}  // namespace quorbel_cli
