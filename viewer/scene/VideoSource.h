#pragma once
// What the navigation asks of the view of an external video object to play it on a path step:
// the kind of video (which host player it needs) and its address. The external video view
// implements it.

#include <cstdint>
#include <string>

namespace talvo::viewer {

class IVideoSource {
public:
    virtual ~IVideoSource() = default;
    // 0 to 2: selects the host's media player.
    virtual int32_t GetVideoType() const = 0;
    // Empty when the video has no address.
    virtual std::string GetVideoUrl() const = 0;
};

}  // namespace talvo::viewer
