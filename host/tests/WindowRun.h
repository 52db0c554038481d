#pragma once
// talvo-viewer in a window of its own, with the test's data and cache folders and its output in
// log.txt, on the video driver given (the off-screen one by default; "x11" on the test's virtual
// display). Stop ends it as closing the session would (SIGTERM) and gives its exit code.

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "foundation/testing/TempFolder.h"

namespace talvo::test {

// Whether the run keeps the machine's network or has none (a network namespace of its own, whose
// only device is a loopback that is down: what a computer without a connection offers).
enum class Network { Kept, Cut };

// Puts the calling process (single-threaded: after fork) into user and network namespaces of its
// own, as the same user and group; false where the system does not allow it.
inline bool CutNetwork() {
    const std::string uid = std::to_string(::getuid());
    const std::string gid = std::to_string(::getgid());
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
    const auto write = [](const char* path, const std::string& text) {
        const int fd = ::open(path, O_WRONLY);
        if (fd < 0) return false;
        const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        return written;
    };
    return write("/proc/self/setgroups", "deny") && write("/proc/self/uid_map", uid + " " + uid + " 1") &&
           write("/proc/self/gid_map", gid + " " + gid + " 1");
}

// Whether a run here can be cut off the network.
inline bool NetworkCanBeCut() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(CutNetwork() ? 0 : 1);
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class WindowRun {
public:
    WindowRun(const TempFolder& folder, const std::vector<std::string>& arguments,
              const std::string& videoDriver = "offscreen", Network network = Network::Kept) {
        pid_ = ::fork();
        if (pid_ == 0) {
            if (network == Network::Cut && !CutNetwork()) ::_exit(125);
            ::setenv("XDG_DATA_HOME", folder.File("data").c_str(), 1);
            ::setenv("XDG_CACHE_HOME", folder.File("cache").c_str(), 1);
            ::setenv("SDL_VIDEODRIVER", videoDriver.c_str(), 1);
            ::setenv("LANG", "de_DE.UTF-8", 1);
            const std::string log = folder.File("log.txt");
            if (std::freopen(log.c_str(), "a", stdout) == nullptr || std::freopen(log.c_str(), "a", stderr) == nullptr) {
                ::_exit(126);
            }
            std::vector<char*> argv{const_cast<char*>(TALVO_VIEWER_PROGRAM)};
            for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            ::execv(TALVO_VIEWER_PROGRAM, argv.data());
            ::_exit(127);
        }
    }
    ~WindowRun() {
        if (pid_ > 0) static_cast<void>(Stop(std::chrono::seconds(30)));
    }
    WindowRun(const WindowRun&) = delete;
    WindowRun& operator=(const WindowRun&) = delete;

    // The exit code, or -1 when it had to be killed after `limit`.
    int Stop(std::chrono::milliseconds limit, std::chrono::milliseconds* took = nullptr) {
        if (pid_ <= 0) return -1;
        const auto start = std::chrono::steady_clock::now();
        ::kill(pid_, SIGTERM);
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() - start > limit) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                pid_ = -1;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid_ = -1;
        if (took != nullptr) {
            *took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Ends it at once, as a crash or a power cut would: nothing of its own runs after.
    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    // The exit code once it has ended by itself, or -1 when it still runs after `limit`.
    int Wait(std::chrono::milliseconds limit) {
        if (pid_ <= 0) return -1;
        const auto end = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Whether it still runs; once it has ended by itself, how is kept for SignalAndWait.
    bool Running() {
        if (pid_ <= 0) return false;
        if (::waitpid(pid_, &status_, WNOHANG) != pid_) return true;
        pid_ = -1;
        return false;
    }

    // Sends `signal` if it still runs and waits for its end: the signal that ended it, or 0 when it
    // exited by itself.
    int SignalAndWait(int signal) {
        if (pid_ > 0) {
            ::kill(pid_, signal);
            ::waitpid(pid_, &status_, 0);
            pid_ = -1;
        }
        return WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
    }

private:
    pid_t pid_ = -1;
    int status_ = 0;
};

}  // namespace talvo::test
