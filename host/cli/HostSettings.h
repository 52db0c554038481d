#pragma once
// The program's own settings, read once at start-up from "talvo-viewer.json" in the data folder: the
// addresses of the services it may report to. No service is built in; an address left unset means
// nothing goes there. The crash service's key has a default and, like the addresses, never appears
// in the log.

#include <string>

namespace talvo::host {

inline constexpr const char* kHostSettingsFileName = "talvo-viewer.json";
inline constexpr const char* kDefaultCrashServiceKey = "7c1e9a52b60d84f3e2a917c5d0b36f48";

struct HostSettings {
    // "usage.batch_url": analytics batches.
    std::string usage_batch_url;
    // "usage.token_url": the token endpoint that names where usage batches go.
    std::string usage_token_url;
    // "crash.upload_url": where crash reports are uploaded.
    std::string crash_upload_url;
    // "crash.service_key": the key the crash service expects in the upload address.
    std::string crash_service_key = kDefaultCrashServiceKey;
};

// The settings in the JSON object of the file at `path`. A missing file gives the defaults quietly; an
// unreadable or malformed one, or a member that is not text or not an http(s) address, is logged and
// keeps its default.
HostSettings ReadHostSettings(const std::string& path);

}  // namespace talvo::host
