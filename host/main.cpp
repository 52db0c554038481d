// talvo-viewer: shows a presentation bundle (a folder holding "talvo.xml", "talvo.json" and
// "mediaAssets") in a window, reports what its document holds (--info), or writes a screenshot or
// a path position's thumbnail without a visible window. Without a folder it uses the sample
// presentation installed beside the program ("contents.portable"). See host/cli/CommandLine.h.

#include <malloc.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/fs/PosixFileSystemBackend.h"
#include "host/DocumentReport.h"
#include "host/ViewerHost.h"
#include "host/WindowProgram.h"
#include "host/cli/CommandLine.h"

namespace {

// glibc gives each thread that allocates an arena of its own, up to eight per core, and memory
// freed into an arena is reused only from that arena: with the job system's workers, the decoders
// and the driver's threads each holding on to what they once freed, the peak grows by every arena's
// leftovers. A few shared arenas keep the peak near what is live at once; small blocks come from
// each thread's own cache and do not wait on the arena's lock.
constexpr int kMallocArenas = 4;

}  // namespace

int main(int argc, char** argv) {
    using namespace talvo;
    // Before any thread starts: only arenas made afterwards are bounded.
    mallopt(M_ARENA_MAX, kMallocArenas);
    std::string error;
    auto command = host::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!command) {
        std::cerr << "talvo-viewer: " << error << "\n" << host::GetUsage() << "\n";
        return 2;
    }
    std::error_code noWorkingFolder;
    const std::filesystem::path working = std::filesystem::current_path(noWorkingFolder);
    if (!noWorkingFolder) host::ResolveNames(*command, working.string());
    const std::string bundle = !command->bundle.empty()
                                   ? command->bundle
                                   : PosixFileSystemBackend().GetExecutableFolder() + "/contents.portable";
    if (command->mode == host::HostMode::Info) return host::ReportBundle(bundle);
    if (command->mode == host::HostMode::Window) return host::RunWindowProgram(*command, bundle);
    return host::RunViewer(*command, bundle);
}
