/*
 * Reads the file in one bounded read, parses it as strict JSON with comments allowed, and copies
 * four members into a HostSettings whose defaults stand wherever a step fails. Each member is
 * looked up by its whole dotted name as one key of the top-level object, not as a path through
 * nested objects.
 */
#include "host/cli/HostSettings.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include <json/value.h>

#include "foundation/log/Log.h"
#include "foundation/serial/JsonText.h"

namespace talvo::host {

namespace {

constexpr std::streamsize kMaxSettingsBytes = 64 * 1024;

bool IsWebAddress(const std::string& text) {
    return (text.starts_with("https://") || text.starts_with("http://")) &&
           text.find_first_of(" \r\n\t") == std::string::npos;
}

void ReadText(const Json::Value& root, const char* key, bool address, std::string& out) {
    const Json::Value& value = root[key];
    // An absent member is not an error; it leaves the default with no log line.
    if (value.isNull()) return;
    if (!value.isString() || (address && !IsWebAddress(value.asString()))) {
        // The log names the key, never the rejected value.
        log::Warn("ReadHostSettings: \"%s\" is not %s; it stays unset", key, address ? "an http(s) address" : "text");
        return;
    }
    out = value.asString();
}

}  // namespace

HostSettings ReadHostSettings(const std::string& path) {
    HostSettings settings;
    std::ifstream file(path, std::ios::binary);
    if (!file) return settings;
    // One byte more than the limit is asked for so that an oversized file shows itself. A
    // 65,537-byte file fills the buffer and is refused, while a 100-byte file gives gcount 100 and
    // the string shrinks to it.
    std::string text(static_cast<size_t>(kMaxSettingsBytes) + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(file.gcount()));
    if (text.size() > static_cast<size_t>(kMaxSettingsBytes)) {
        log::Error("ReadHostSettings: %s is too large; the defaults are used", path);
        return settings;
    }
    Json::Value root;
    std::string error;
    if (!serial::ParseJsonStrict(text, root, error, serial::JsonComments::Allowed) || !root.isObject()) {
        log::Error("ReadHostSettings: %s is not a JSON object (%s); the defaults are used", path, error);
        return settings;
    }
    ReadText(root, "usage.batch_url", true, settings.usage_batch_url);
    ReadText(root, "usage.token_url", true, settings.usage_token_url);
    ReadText(root, "crash.upload_url", true, settings.crash_upload_url);
    ReadText(root, "crash.service_key", false, settings.crash_service_key);
    return settings;
}

}  // namespace talvo::host
