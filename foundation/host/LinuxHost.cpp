/*
 * Opens web links and reaches the clipboard for a Linux desktop host. OpenURL normalises the URL,
 * refuses anything but an http or https address without a zero byte, then hands it to the launcher
 * and logs the outcome with UrlForLog. Clipboard calls go through the shared HostClipboard; a null
 * clipboard is logged and read as empty.
 */
#include "foundation/host/LinuxHost.h"

#include <cstring>

#include "foundation/base/Strings.h"
#include "foundation/host/ProcessLauncher.h"
#include "foundation/log/Log.h"
#include "foundation/url/URLCoding.h"

namespace talvo {
namespace {

bool HasWebScheme(const std::string& url) {
    std::size_t colon = url.find(':');
    if (colon == std::string::npos) return false;
    std::string scheme = string::ToLower(url.substr(0, colon));
    return (scheme == "http" || scheme == "https") && url.compare(colon, 3, "://") == 0;
}

}  // namespace

// An empty launcher is replaced by OpenWithDesktopHandler, so launcher_ is never empty when
// OpenURL calls it.
LinuxHost::LinuxHost(std::shared_ptr<HostClipboard> clipboard, URLLauncher launcher)
    : clipboard_(std::move(clipboard)), launcher_(launcher ? std::move(launcher) : URLLauncher(&OpenWithDesktopHandler)) {}

void LinuxHost::OpenURL(const std::string& url) {
    if (url.empty()) return;
    std::string normalized = NormalizeURL(url);
    // The check runs on the normalised text because that is what gets launched; the caller's form
    // is only logged.
    if (!HasWebScheme(normalized)) {
        log::Warn("LinuxHost::OpenURL: refused to open %s: only http and https URLs are opened", UrlForLog(url));
        return;
    }
    // A zero byte would cut the argument short and open a different URL.
    if (normalized.find('\0') != std::string::npos) {
        log::Warn("LinuxHost::OpenURL: refused to open %s: the URL holds a zero byte", UrlForLog(url));
        return;
    }
    // A non-zero result is read as an errno value, which is why strerror describes it below.
    int error = launcher_(normalized);
    if (error == 0) {
        // Query strings may carry tokens: logs show the URL without them.
        log::Info("Opened URL %s ", UrlForLog(url));
    } else {
        log::Error("Opening URL %s failed with error code %d (%s)", UrlForLog(url), error, std::strerror(error));
    }
}

const char* LinuxHost::GetDeviceType() {
    // The desktop class of device, under the name that reports and services know it by.
    return "WINDOWS_DEVICE";
}

void LinuxHost::SetClipboardData(const std::string& text) {
    if (!clipboard_) {
        log::Warn("LinuxHost::SetClipboardData: no clipboard available");
        return;
    }
    if (!clipboard_->SetText(text)) log::Warn("LinuxHost::SetClipboardData: setting the clipboard text failed");
}

std::string LinuxHost::GetClipboardData() {
    if (!clipboard_) {
        log::Warn("LinuxHost::GetClipboardData: no clipboard available");
        return std::string();
    }
    std::string text;
    if (!clipboard_->GetText(text)) {
        log::Warn("LinuxHost::GetClipboardData: the clipboard holds no text");
        return std::string();
    }
    return text;
}

bool LinuxHost::HasClipboardData() {
    // Reads the whole text, so a clipboard holding an empty string counts as no data, and a
    // missing clipboard logs a warning here too.
    return !GetClipboardData().empty();
}

}  // namespace talvo
