#pragma once
// The host service of the Linux desktop. URLs go to the desktop's default handler; the
// clipboard is the one the platform layer hands in.

#include <functional>
#include <memory>
#include <string>

#include "foundation/host/HostClipboard.h"
#include "foundation/host/HostInterface.h"

namespace talvo {

class LinuxHost : public HostInterface {
public:
    // Hands a checked, normalised URL to the desktop; returns 0 or an errno value.
    using URLLauncher = std::function<int(const std::string& url)>;

    // `clipboard` may be null until a platform layer provides one; `launcher` defaults to the
    // desktop's handler.
    explicit LinuxHost(std::shared_ptr<HostClipboard> clipboard = nullptr, URLLauncher launcher = nullptr);

    // Only http and https URLs are opened; anything else is refused with a warning, so that a
    // document can never make the desktop run a local file or a custom protocol handler.
    void OpenURL(const std::string& url) override;
    const char* GetDeviceType() override;
    void SetClipboardData(const std::string& text) override;
    std::string GetClipboardData() override;
    bool HasClipboardData() override;

private:
    std::shared_ptr<HostClipboard> clipboard_;
    URLLauncher launcher_;
};

}  // namespace talvo
