// A program run on a pseudo-terminal of the test's.
#include "tests/support/terminal_run.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

// *exit is -1 when a signal ended the program and 127 when it could not be started; it is left
// untouched when no terminal could be opened.
std::string OnTerminal(const std::string& program, const std::vector<std::string>& args, int* exit, const Env& env)
{
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return "openpty failed";
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(slave, 2);
        close(master);
        // An entry without a value removes that variable from the child's environment.
        for (const auto& [name, value] : env) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // While the parent held this end open, the read loop would never see the terminal closed.
    close(slave);
    std::string shown;
    char buffer[4096];
    ssize_t n;
    // The terminal's end reads EIO once the program has closed it.
    while ((n = read(master, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            shown.append(buffer, static_cast<size_t>(n));
    close(master);
    int status = 0;
    // Waited for only after the reading is done: a program blocked on a full terminal buffer would
    // never get to its end.
    waitpid(pid, &status, 0);
    *exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return shown;
}

}  // namespace testing_support
