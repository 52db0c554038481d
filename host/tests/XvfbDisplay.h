#pragma once
// A virtual X display of the test's own (Xvfb picks a free display number), used with SDL's x11
// driver while it lives; the driver and DISPLAY are put back afterwards. Available() is false, and
// the test skips saying so, when Xvfb is not installed or does not start.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace talvo::test {

class XvfbDisplay {
public:
    XvfbDisplay() {
        if (::access("/usr/bin/Xvfb", X_OK) != 0) return;
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten",
                    "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        pollfd wait{fds[0], POLLIN, 0};
        char c = 0;
        while (::poll(&wait, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (number.empty()) return;
        Save("DISPLAY", display_);
        Save("SDL_VIDEODRIVER", driver_);
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        available_ = true;
    }
    ~XvfbDisplay() {
        if (available_) {
            Restore("DISPLAY", display_);
            Restore("SDL_VIDEODRIVER", driver_);
        }
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    [[nodiscard]] bool Available() const { return available_; }

private:
    struct Saved {
        bool set = false;
        std::string value;
    };
    static void Save(const char* name, Saved& saved) {
        const char* value = ::getenv(name);
        saved.set = value != nullptr;
        saved.value = value != nullptr ? value : "";
    }
    static void Restore(const char* name, const Saved& saved) {
        saved.set ? ::setenv(name, saved.value.c_str(), 1) : ::unsetenv(name);
    }

    pid_t pid_ = -1;
    bool available_ = false;
    Saved display_;
    Saved driver_;
};

// GTK keeps talking to the display it first opened for as long as the process lives: the tests that
// run the browser share one virtual display, made by the first of them and kept to the end.
inline XvfbDisplay& SharedXvfbDisplay() {
    static XvfbDisplay display;
    return display;
}

}  // namespace talvo::test
