/*
 * Starts helper programs with posix_spawnp and an explicit argument vector, then reaps each child
 * on a detached thread so the caller never waits.
 */
#include "foundation/host/ProcessLauncher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "foundation/log/Log.h"

extern char** environ;

namespace talvo {

int SpawnDetached(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    // Two extra slots: the program name as argv[0] and the terminating null.
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) return error;

    // The handler may run as long as the browser it starts; waiting here would stall the caller.
    std::thread([pid, program] {
        int status = 0;
        // Retried only on EINTR; any other failure leaves status at 0, so nothing is logged.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
            log::Warn("SpawnDetached: %s exited with status %d", program, WEXITSTATUS(status));
        }
    }).detach();
    return 0;
}

int OpenWithDesktopHandler(const std::string& url) {
    return SpawnDetached("xdg-open", {url});
}

}  // namespace talvo
