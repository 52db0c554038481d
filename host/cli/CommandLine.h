#pragma once
// The command line of talvo-viewer:
//   talvo-viewer [BUNDLE]                                            the presentation in a window
//   talvo-viewer --info [BUNDLE]                                      what the presentation is and lacks
//   talvo-viewer --screenshot OUT --size WxH [--timeout S] [BUNDLE]  the view written to OUT
//   talvo-viewer --thumbnail OUT --position S,A --size WxH [--timeout S] [BUNDLE]
//   talvo-viewer --help | -h | --version
// BUNDLE is a presentation folder; without one the program uses the sample beside it. Every option
// is one row of the option table in CommandLine.cpp, from which both the parsing and the usage text
// come.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace talvo::host {

enum class HostMode : int32_t { Window = 0, Info = 1, Screenshot = 2, Thumbnail = 3, Help = 4, Version = 5 };

// What the program's exit code says.
enum class ExitCode : int32_t {
    Done = 0,
    // The presentation could not be opened, shown or written.
    Failed = 1,
    // The command line is wrong, or there is no display for the window.
    Usage = 2,
};

struct HostCommand {
    HostMode mode = HostMode::Window;
    // Empty: the sample beside the program.
    std::string bundle;
    std::string output;
    int32_t width = 1280;
    int32_t height = 720;
    int32_t step = 0;
    int32_t action = 0;
    double timeoutSeconds = 60.0;
    // The usage session this run belongs to; empty: a new one.
    std::string sessionId;
    // Started as a helper process of the embedded browser.
    bool browserProcess = false;
};

// The options another process of the program passes on: "--portable-talvo-sessionid" and one
// separator character, then the session id; "--portable-talvo-process-type-cef" for helper processes.
inline constexpr const char* kSessionIdOption = "--portable-talvo-sessionid";
inline constexpr const char* kProcessTypeOption = "--portable-talvo-process-type-cef";

// The first argument that holds `option` anywhere; empty when none does.
std::string ReadCommandLineOption(const std::vector<std::string>& arguments, const std::string& option);

// The session id an argument carries: the text after the option and its one separator character;
// empty when the argument has nothing after the separator.
std::string SessionIdFromOption(const std::string& argument);

// The command, or nothing with `error` saying what is wrong.
std::optional<HostCommand> ParseCommandLine(const std::vector<std::string>& arguments, std::string& error);

// The output and bundle names made absolute: a relative name is taken from `workingFolder`, as a
// user typing it in a shell means it. Empty names stay empty.
void ResolveNames(HostCommand& command, const std::string& workingFolder);

// The forms, every option with its help, and the exit codes.
std::string GetUsage();

}  // namespace talvo::host
