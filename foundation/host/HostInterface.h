#pragma once
// What the engine asks of the application that hosts it: opening a URL in the user's browser,
// the kind of device and the clipboard (media players come from the engine's media-player
// factory, engine/media). Reached through the service registry; take it for one use and let it
// go. All operations run on the main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/services/Services.h"

namespace talvo {

class HostInterface : public Service<HostInterface> {
public:
    virtual void OpenURL(const std::string& url) = 0;
    virtual const char* GetDeviceType() = 0;
    // The clipboard's text, as bytes, without any conversion.
    virtual void SetClipboardData(const std::string& text) = 0;
    // Empty when the clipboard holds no text or cannot be read.
    virtual std::string GetClipboardData() = 0;
    virtual bool HasClipboardData() = 0;
};

}  // namespace talvo
