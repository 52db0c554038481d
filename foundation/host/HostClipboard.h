#pragma once
// The system clipboard as the host service uses it. The platform layer provides one; without it
// the host service reports every clipboard operation as failed.

#include <string>

namespace talvo {

class HostClipboard {
public:
    virtual ~HostClipboard() = default;
    // False when the text could not be placed.
    [[nodiscard]] virtual bool SetText(const std::string& text) = 0;
    // False when the clipboard holds no text or cannot be read.
    virtual bool GetText(std::string& text) = 0;
};

}  // namespace talvo
