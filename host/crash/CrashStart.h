#pragma once
// What every run of the program does for crash reports before anything else: reports go into the
// user's data folder (a folder of the owner's only, at most the newest few kept), and carry this
// run's presentation, session and presentation info from the start.

#include <string>

#include "host/crash/CrashReporting.h"

namespace talvo::host {

struct CrashRun {
    CrashProcessKind kind = CrashProcessKind::Main;
    std::string data_folder;
    // The bundle whose "talvo.json" goes with a report; read only where it lies inside the bundle.
    std::string bundle;
    std::string oid, lid, sessionId;
};

// False, logged, when no handler could be installed.
[[nodiscard]] bool StartCrashReporting(const CrashRun& run);

}  // namespace talvo::host
