/*
 * Parses talvo-viewer's arguments into a HostCommand. Each option is found in the kOptions table,
 * and its apply function writes into a shared Parse record. After every argument is read, the
 * chosen mode's bit is checked against each row's goesWith and requiredBy masks. The same table
 * produces the usage text. ResolveNames is a separate step that makes the output and bundle names
 * absolute against a working folder.
 */
#include "host/cli/CommandLine.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <algorithm>
#include <string_view>

namespace talvo::host {

namespace {

// The largest side of a picture the program renders off screen.
constexpr int32_t kMaxSide = 16384;

// from_chars must consume the whole text and fit int32_t. So "12a", "" and " 12" fail, as does a
// value beyond the int32 range.
bool ParseInt(const std::string& text, int32_t& value) {
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && last == end;
}

// "A<separator>B" with two whole numbers.
bool ParsePair(const std::string& text, char separator, int32_t& first, int32_t& second) {
    // The text is split at the first separator. "1280x720" gives 1280 and 720, while "1x2x3" fails
    // because "2x3" is not a whole number.
    const size_t at = text.find(separator);
    return at != std::string::npos && ParseInt(text.substr(0, at), first) && ParseInt(text.substr(at + 1), second);
}

bool ParseSeconds(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    // from_chars also accepts "inf", "nan" and exponents. isfinite rejects the first two, so "1e1"
    // is read as 10 seconds, and a negative value fails.
    return error == std::errc() && last == end && std::isfinite(value) && value >= 0.0;
}

std::string Resolved(const std::string& name, const std::string& workingFolder) {
    // Empty and absolute names are returned unchanged. For example, "../out.png" from
    // "/home/u/work" becomes "/home/u/out.png".
    if (name.empty() || name.front() == '/') return name;
    return (std::filesystem::path(workingFolder) / name).lexically_normal().string();
}

// Each mode is one bit, so a mask can name several modes. kRenders names the two modes that draw a
// picture.
constexpr uint32_t Bit(HostMode mode) { return 1u << static_cast<uint32_t>(mode); }
constexpr uint32_t kRenders = Bit(HostMode::Screenshot) | Bit(HostMode::Thumbnail);

// What parsing has found so far.
struct Parse {
    HostCommand command;
    // This flag is needed because mode starts as Window, which cannot show whether a mode option
    // was already given.
    bool modeGiven = false;
};

// Switches to `mode`; a second mode option is a mistake.
bool SetMode(Parse& parse, HostMode mode, std::string& error) {
    if (parse.modeGiven) {
        error = "only one of --info, --screenshot and --thumbnail may be given";
        return false;
    }
    parse.command.mode = mode;
    parse.modeGiven = true;
    return true;
}

// One option of the command line. To add one, add a row to kOptions: parsing, the checks of which
// form it goes with and the usage text all come from the table.
struct Option {
    const char* name;
    // Another name for it; null when there is none.
    const char* alias;
    // What its value is called in the usage text; null for an option without a value.
    const char* argument;
    const char* help;
    // The modes it may be given with (0: any), and the modes that need it.
    uint32_t goesWith;
    uint32_t requiredBy;
    // Applies the option (with its value, empty for an option without one); false with `error`.
    bool (*apply)(Parse& parse, const std::string& value, std::string& error);
    // Ends the parsing at once: the rest of the command line does not matter.
    bool endsParsing = false;
};

// The row order is both the lookup order and the order of the usage lines.
constexpr Option kOptions[] = {
    {"--info", nullptr, nullptr,
     "print the presentation's title and type, what it holds and the media it lacks, then exit", 0, 0,
     [](Parse& parse, const std::string&, std::string& error) { return SetMode(parse, HostMode::Info, error); }},
    {"--screenshot", nullptr, "OUT.png", "write the view to OUT.png (or .jpg) without a window, then exit", 0, 0,
     [](Parse& parse, const std::string& value, std::string& error) {
         parse.command.output = value;
         return SetMode(parse, HostMode::Screenshot, error);
     }},
    {"--thumbnail", nullptr, "OUT.png", "write the view of one path position to OUT.png without a window, then exit",
     0, 0,
     [](Parse& parse, const std::string& value, std::string& error) {
         parse.command.output = value;
         return SetMode(parse, HostMode::Thumbnail, error);
     }},
    {"--size", nullptr, "WxH", "the picture's width and height in pixels, each from 1 to 16384", kRenders, kRenders,
     [](Parse& parse, const std::string& value, std::string& error) {
         HostCommand& c = parse.command;
         // On failure, width and height may keep partly parsed values, but the error return means
         // the command is discarded.
         if (ParsePair(value, 'x', c.width, c.height) && c.width > 0 && c.height > 0 && c.width <= kMaxSide &&
             c.height <= kMaxSide) {
             return true;
         }
         error = "--size takes WIDTHxHEIGHT, each from 1 to " + std::to_string(kMaxSide) + ": " + value;
         return false;
     }},
    {"--position", nullptr, "STEP,ACTION", "the path position of the thumbnail (whole numbers from 0)",
     Bit(HostMode::Thumbnail), Bit(HostMode::Thumbnail),
     [](Parse& parse, const std::string& value, std::string& error) {
         HostCommand& c = parse.command;
         if (ParsePair(value, ',', c.step, c.action) && c.step >= 0 && c.action >= 0) return true;
         error = "--position takes STEP,ACTION (whole numbers from 0): " + value;
         return false;
     }},
    {"--timeout", nullptr, "SECONDS", "give up when the picture is not complete after this long (default 60)",
     kRenders, 0,
     [](Parse& parse, const std::string& value, std::string& error) {
         if (ParseSeconds(value, parse.command.timeoutSeconds)) return true;
         error = "--timeout takes a number of seconds from 0: " + value;
         return false;
     }},
    {"--help", "-h", nullptr, "print this help and exit", 0, 0,
     [](Parse& parse, const std::string&, std::string&) {
         // Help and Version set endsParsing. Arguments after them are therefore never checked,
         // while arguments before them already were.
         parse.command.mode = HostMode::Help;
         return true;
     },
     true},
    {"--version", nullptr, nullptr, "print the version and exit", 0, 0,
     [](Parse& parse, const std::string&, std::string&) {
         parse.command.mode = HostMode::Version;
         return true;
     },
     true},
};

// Names must match exactly, so the "--size=WxH" form is not recognised and counts as an unknown
// option.
const Option* FindOption(const std::string& argument) {
    for (const Option& option : kOptions) {
        if (argument == option.name || (option.alias != nullptr && argument == option.alias)) return &option;
    }
    return nullptr;
}

// The name of the mode option that selects a mode, for the messages.
const char* ModeName(uint32_t modes) {
    // The table uses only two masks, the Thumbnail bit and kRenders, so these two texts cover
    // every message.
    return modes == Bit(HostMode::Thumbnail) ? "--thumbnail" : "--screenshot or --thumbnail";
}

}  // namespace

// Only output and bundle are resolved. Empty names stay empty, so the default sample is still
// chosen.
void ResolveNames(HostCommand& command, const std::string& workingFolder) {
    command.output = Resolved(command.output, workingFolder);
    command.bundle = Resolved(command.bundle, workingFolder);
}

std::string GetUsage() {
    std::string usage =
        "usage: talvo-viewer [BUNDLE]\n"
        "       talvo-viewer --info [BUNDLE]\n"
        "       talvo-viewer --screenshot OUT.png --size WxH [--timeout SECONDS] [BUNDLE]\n"
        "       talvo-viewer --thumbnail OUT.png --position STEP,ACTION --size WxH [--timeout SECONDS] [BUNDLE]\n"
        "BUNDLE is a presentation folder (the one holding talvo.xml); without it the sample beside the\n"
        "program is shown.\n"
        "\n"
        "options:\n";
    constexpr size_t kHelpColumn = 26;
    for (const Option& option : kOptions) {
        std::string names = "  ";
        if (option.alias != nullptr) names += std::string(option.alias) + ", ";
        names += option.name;
        if (option.argument != nullptr) names += std::string(" ") + option.argument;
        // Names are padded to column 26, with at least two spaces before the help. For example, "
        // --size WxH" (12 characters) is padded to 26.
        names.resize(std::max(names.size() + 2, kHelpColumn), ' ');
        usage += names + option.help + "\n";
    }
    usage +=
        "\n"
        "exit codes: 0 done; 1 the presentation could not be opened, shown or written; 2 a mistake on the\n"
        "command line, or no display for the window.\n";
    return usage;
}

std::string ReadCommandLineOption(const std::vector<std::string>& arguments, const std::string& option) {
    for (const std::string& argument : arguments) {
        // This is a substring match anywhere in the argument, and the first matching argument is
        // returned.
        if (argument.find(option) != std::string::npos) return argument;
    }
    return {};
}

std::string SessionIdFromOption(const std::string& argument) {
    // The text skips the option's length plus one separator character. For example,
    // "--portable-talvo-sessionid=abc" gives "abc", and an argument with nothing after the
    // separator gives an empty id.
    const size_t skip = std::string_view(kSessionIdOption).size() + 1;
    return argument.size() > skip ? argument.substr(skip) : std::string();
}

std::optional<HostCommand> ParseCommandLine(const std::vector<std::string>& arguments, std::string& error) {
    Parse parse;
    std::vector<const Option*> given;
    std::vector<std::string> bundles;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // The options of the program's own other processes, which carry their value inside.
        if (argument.find(kSessionIdOption) != std::string::npos) {
            if (parse.command.sessionId.empty()) parse.command.sessionId = SessionIdFromOption(argument);
            continue;
        }
        if (argument.find(kProcessTypeOption) != std::string::npos) {
            parse.command.browserProcess = true;
            continue;
        }
        const Option* option = FindOption(argument);
        if (option == nullptr) {
            // A folder whose name starts with "-" is given as "./-name".
            if (argument.size() > 1 && argument.front() == '-') {
                error = "unknown option " + argument;
                return std::nullopt;
            }
            bundles.push_back(argument);
            continue;
        }
        std::string value;
        if (option->argument != nullptr) {
            // The next argument is taken as the value whatever it looks like. For example,
            // "--screenshot --size" makes "--size" the output name.
            if (i + 1 >= arguments.size()) {
                error = argument + " needs a value";
                return std::nullopt;
            }
            value = arguments[++i];
            if (value.empty()) {
                error = argument + " needs a value (" + option->argument + ")";
                return std::nullopt;
            }
        }
        // When apply fails, it has already written the reason into error.
        if (!option->apply(parse, value, error)) return std::nullopt;
        // Returning here skips the bundle count and the mode checks below.
        if (option->endsParsing) return parse.command;
        // Repeating an option is allowed, and the later value wins, so a second --size replaces
        // the first. A second mode option is refused inside SetMode.
        given.push_back(option);
    }
    if (bundles.size() > 1) {
        error = "only one bundle folder may be given";
        return std::nullopt;
    }
    if (!bundles.empty()) parse.command.bundle = bundles.front();
    // The mode is known only after every argument has been read, so the checks wait until now.
    const uint32_t mode = Bit(parse.command.mode);
    for (const Option& option : kOptions) {
        const bool isGiven = std::find(given.begin(), given.end(), &option) != given.end();
        // For example, "--info --size 10x10" fails with "--size goes with --screenshot or
        // --thumbnail". Plain window mode with --timeout fails the same way.
        if (isGiven && option.goesWith != 0 && (option.goesWith & mode) == 0) {
            error = std::string(option.name) + " goes with " + ModeName(option.goesWith);
            return std::nullopt;
        }
        // For example, "--thumbnail a.png --size 8x8" without --position gives "--position is
        // required with --thumbnail". Window and Info modes require nothing.
        if (!isGiven && (option.requiredBy & mode) != 0) {
            error = std::string(option.name) + " is required with " + ModeName(option.requiredBy);
            return std::nullopt;
        }
    }
    // Reaching here means every table rule held for the chosen mode.
    return parse.command;
}

}  // namespace talvo::host
