// talvo-viewer: shows a presentation bundle (a folder holding "talvo.xml", "talvo.json" and
// "mediaAssets") in a window, reports what its document holds (--info), or writes a screenshot or
// a path position's thumbnail without a visible window. Without a folder it uses the sample
// presentation installed beside the program ("contents.portable"). See host/cli/CommandLine.h.

#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/fs/PosixFileSystemBackend.h"
#include "host/BundleCheck.h"
#include "host/DocumentReport.h"
#include "host/OutputCheck.h"
#include "host/RunDeadline.h"
#include "host/ViewerHost.h"
#include "host/WindowProgram.h"
#include "host/cli/CommandLine.h"
#include "host/usage/UsageEvents.h"

namespace {

// glibc gives each thread that allocates an arena of its own, up to eight per core, and memory
// freed into an arena is reused only from that arena: with the job system's workers, the decoders
// and the driver's threads each holding on to what they once freed, the peak grows by every arena's
// leftovers. A few shared arenas keep the peak near what is live at once; small blocks come from
// each thread's own cache and do not wait on the arena's lock.
constexpr int kMallocArenas = 4;

// A window needs a display; without one the program would start for nobody to see.
bool HasDisplay() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    // A video driver the user chose (the off-screen one, say) is the user's to judge.
    return set("SDL_VIDEODRIVER") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
    using namespace talvo;
    using host::ExitCode;
    // Before any thread starts: only arenas made afterwards are bounded.
    mallopt(M_ARENA_MAX, kMallocArenas);
    std::string error;
    auto command = host::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!command) {
        host::TellUser(error + " (run talvo-viewer --help for the options)");
        return static_cast<int>(ExitCode::Usage);
    }
    if (command->mode == host::HostMode::Help) {
        std::cout << host::GetUsage();
        return static_cast<int>(ExitCode::Done);
    }
    if (command->mode == host::HostMode::Version) {
        std::cout << "talvo-viewer " << host::kEngineVersion << "\n";
        return static_cast<int>(ExitCode::Done);
    }
    const bool picture = command->mode == host::HostMode::Screenshot || command->mode == host::HostMode::Thumbnail;
    // Every step of a picture run lies inside its time-out, the bundle check and the reading of
    // the document among them.
    const host::RunDeadlineScope deadline(picture, command->timeoutSeconds, host::PictureTimeOutLine(*command));
    std::error_code noWorkingFolder;
    const std::filesystem::path working = std::filesystem::current_path(noWorkingFolder);
    if (!noWorkingFolder) host::ResolveNames(*command, working.string());
    const std::string bundle = !command->bundle.empty()
                                   ? command->bundle
                                   : PosixFileSystemBackend().GetExecutableFolder() + "/contents.portable";
    // The browser's helper processes get no bundle of their own.
    if (!command->browserProcess) {
        // Nothing is made for a bundle that cannot be shown: the window program checks the document too.
        const bool window = command->mode == host::HostMode::Window;
        if (const std::string problem =
                host::CheckBundle(bundle, window ? host::BundleDepth::Document : host::BundleDepth::Files);
            !problem.empty()) {
            host::TellUser(problem);
            return static_cast<int>(ExitCode::Failed);
        }
        // The picture's folder is the user's: nothing is made for it, and nothing is drawn for a
        // name that cannot be written.
        if (picture) {
            if (const std::string problem = host::CheckOutput(command->output); !problem.empty()) {
                host::TellUser(problem);
                return static_cast<int>(ExitCode::Failed);
            }
        }
        if (window && !HasDisplay()) {
            host::TellUser(host::kNoDisplayMessage);
            return static_cast<int>(ExitCode::Usage);
        }
    }
    if (command->mode == host::HostMode::Info) return host::ReportBundle(bundle);
    if (command->mode == host::HostMode::Window) return host::RunWindowProgram(*command, bundle);
    return host::RunViewer(*command, bundle);
}
