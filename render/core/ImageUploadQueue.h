#pragma once
// Uploads of decoded pixel rows into image textures, spread over frames; the renderer runs its
// per-frame step at the end of every frame. So far it has no producers: requests come with the
// image subsystem, and until then the step has nothing to do.

#include "foundation/base/NonCopyable.h"

namespace talvo::render {

class ImageUploadQueue : NonCopyable {
public:
    void ProcessUploads() {}
};

}  // namespace talvo::render
