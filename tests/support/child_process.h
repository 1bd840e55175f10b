// Programs run as a user runs them: started with arguments and an
// environment of their own, their output read as it comes. POSIX only, for
// the native tests that run the command line.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <map>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testing_support {

// Changes to the environment a program starts with.
using Env = std::map<std::string, std::optional<std::string>>;   // nullopt: unset

// How a program ended and what it wrote.
struct Outcome {
    int exit = -1;               // -1 when killed by a signal
    int signal = 0;
    std::string out, err;
};

// A program running, with its standard output and error read through pipes.
struct Child {
    pid_t pid = -1;
    int outFd = -1, errFd = -1;
    std::string out, err;        // read so far
};

// Starts program with args and /dev/null for its standard input; env changes
// the environment; fileLimit, when nonzero, is the largest file the program
// may write, as on a full disk; asUser, when nonzero, is the user it runs as
// (for a caller that is root).
inline Child Spawn(const std::string& program, const std::vector<std::string>& args, const Env& env = {},
                   rlim_t fileLimit = 0, uid_t asUser = 0)
{
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0)
        abort();
    std::vector<std::string> envText;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        std::string key = entry.substr(0, entry.find('='));
        if (env.count(key) == 0)
            envText.push_back(entry);
    }
    for (const auto& kv : env)
        if (kv.second)
            envText.push_back(kv.first + "=" + *kv.second);
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        close(out[1]);
        close(err[1]);
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        if (asUser != 0 && (setgroups(0, nullptr) != 0 || setgid(asUser) != 0 || setuid(asUser) != 0))
            _exit(126);
        if (fileLimit != 0) {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit = {fileLimit, fileLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<char*> argv, envp;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (auto& e : envText)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    return Child{pid, out[0], err[0], {}, {}};
}

// Reads what the child writes until want appears on its standard error, or
// the child ends, or timeout passes; true when want appeared.
inline bool ReadUntil(Child& c, const std::string& want, std::chrono::milliseconds timeout)
{
    auto end = std::chrono::steady_clock::now() + timeout;
    while (c.err.find(want) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || (c.outFd < 0 && c.errFd < 0))
            return false;
        struct pollfd fds[2] = {{c.outFd, POLLIN, 0}, {c.errFd, POLLIN, 0}};
        if (poll(fds, 2, static_cast<int>(left.count())) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            int& fd = i == 0 ? c.outFd : c.errFd;
            if (fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[65536];
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fd);
                fd = -1;
            } else {
                (i == 0 ? c.out : c.err).append(buffer, static_cast<size_t>(n));
            }
        }
    }
    return true;
}

// Reads the child's output to its end and waits for it.
inline Outcome Finish(Child& c)
{
    ReadUntil(c, std::string(1, '\0') + "never", std::chrono::minutes(5));
    int status = 0;
    waitpid(c.pid, &status, 0);
    Outcome o;
    o.out = c.out;
    o.err = c.err;
    if (WIFEXITED(status))
        o.exit = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        o.signal = WTERMSIG(status);
    return o;
}

}  // namespace testing_support
