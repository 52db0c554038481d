#include "host/cli/CommandLine.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <string_view>

namespace talvo::host {

namespace {

// The largest side of a picture the program renders off screen.
constexpr int32_t kMaxSide = 16384;

bool ParseInt(const std::string& text, int32_t& value) {
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && last == end;
}

// "A<separator>B" with two whole numbers.
bool ParsePair(const std::string& text, char separator, int32_t& first, int32_t& second) {
    const size_t at = text.find(separator);
    return at != std::string::npos && ParseInt(text.substr(0, at), first) && ParseInt(text.substr(at + 1), second);
}

bool ParseSeconds(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && last == end && std::isfinite(value) && value >= 0.0;
}

std::string Resolved(const std::string& name, const std::string& workingFolder) {
    if (name.empty() || name.front() == '/') return name;
    return (std::filesystem::path(workingFolder) / name).lexically_normal().string();
}

}  // namespace

void ResolveNames(HostCommand& command, const std::string& workingFolder) {
    command.output = Resolved(command.output, workingFolder);
    command.bundle = Resolved(command.bundle, workingFolder);
}

const char* GetUsage() {
    return "usage: talvo-viewer [BUNDLE]\n"
           "       talvo-viewer --info [BUNDLE]\n"
           "       talvo-viewer --screenshot OUT.png --size WxH [--timeout SECONDS] BUNDLE\n"
           "       talvo-viewer --thumbnail OUT.png --position STEP,ACTION --size WxH [--timeout SECONDS] BUNDLE";
}

std::string ReadCommandLineOption(const std::vector<std::string>& arguments, const std::string& option) {
    for (const std::string& argument : arguments) {
        if (argument.find(option) != std::string::npos) return argument;
    }
    return {};
}

std::string SessionIdFromOption(const std::string& argument) {
    const size_t skip = std::string_view(kSessionIdOption).size() + 1;
    return argument.size() > skip ? argument.substr(skip) : std::string();
}

std::optional<HostCommand> ParseCommandLine(const std::vector<std::string>& arguments, std::string& error) {
    HostCommand command;
    bool hasSize = false;
    bool hasPosition = false;
    bool hasTimeout = false;
    std::vector<std::string> bundles;
    auto setMode = [&](HostMode mode) {
        if (command.mode != HostMode::Window) {
            error = "only one of --info, --screenshot and --thumbnail may be given";
            return false;
        }
        command.mode = mode;
        return true;
    };
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool takesValue = argument == "--screenshot" || argument == "--thumbnail" || argument == "--size" ||
                                argument == "--position" || argument == "--timeout";
        if (takesValue && i + 1 >= arguments.size()) {
            error = argument + " needs a value";
            return std::nullopt;
        }
        if (argument.find(kSessionIdOption) != std::string::npos) {
            if (command.sessionId.empty()) command.sessionId = SessionIdFromOption(argument);
            continue;
        }
        if (argument.find(kProcessTypeOption) != std::string::npos) {
            command.browserProcess = true;
            continue;
        }
        if (argument == "--info") {
            if (!setMode(HostMode::Info)) return std::nullopt;
        } else if (argument == "--screenshot" || argument == "--thumbnail") {
            if (!setMode(argument == "--screenshot" ? HostMode::Screenshot : HostMode::Thumbnail)) return std::nullopt;
            command.output = arguments[++i];
            if (command.output.empty()) {
                error = argument + " needs a file name";
                return std::nullopt;
            }
        } else if (argument == "--size") {
            if (!ParsePair(arguments[++i], 'x', command.width, command.height) || command.width <= 0 ||
                command.height <= 0 || command.width > kMaxSide || command.height > kMaxSide) {
                error = "--size takes WIDTHxHEIGHT, each from 1 to " + std::to_string(kMaxSide) + ": " + arguments[i];
                return std::nullopt;
            }
            hasSize = true;
        } else if (argument == "--position") {
            if (!ParsePair(arguments[++i], ',', command.step, command.action) || command.step < 0 ||
                command.action < 0) {
                error = "--position takes STEP,ACTION (whole numbers from 0): " + arguments[i];
                return std::nullopt;
            }
            hasPosition = true;
        } else if (argument == "--timeout") {
            if (!ParseSeconds(arguments[++i], command.timeoutSeconds)) {
                error = "--timeout takes a number of seconds from 0: " + arguments[i];
                return std::nullopt;
            }
            hasTimeout = true;
        } else if (argument.starts_with("--")) {
            error = "unknown option " + argument;
            return std::nullopt;
        } else {
            bundles.push_back(argument);
        }
    }
    if (bundles.size() > 1) {
        error = "only one bundle folder may be given";
        return std::nullopt;
    }
    if (!bundles.empty()) command.bundle = bundles.front();
    const bool renders = command.mode == HostMode::Screenshot || command.mode == HostMode::Thumbnail;
    if (renders && !hasSize) {
        error = "--size is required with --screenshot and --thumbnail";
        return std::nullopt;
    }
    if (command.mode == HostMode::Thumbnail && !hasPosition) {
        error = "--position is required with --thumbnail";
        return std::nullopt;
    }
    if (!renders && (hasSize || hasTimeout || hasPosition)) {
        error = "--size, --position and --timeout go with --screenshot or --thumbnail";
        return std::nullopt;
    }
    if (command.mode == HostMode::Screenshot && hasPosition) {
        error = "--position goes with --thumbnail";
        return std::nullopt;
    }
    return command;
}

}  // namespace talvo::host
