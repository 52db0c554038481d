#pragma once
// The system clipboard through SDL, for the host service. The text's bytes go through as they
// are (SDL takes and gives UTF-8).

#include <string>

#include "foundation/host/HostClipboard.h"

namespace talvo::platform {

class SDLClipboard final : public HostClipboard {
public:
    [[nodiscard]] bool SetText(const std::string& text) override;
    bool GetText(std::string& text) override;
};

}  // namespace talvo::platform
