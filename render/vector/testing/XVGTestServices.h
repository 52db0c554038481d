#pragma once
// A stand-in for the program's XVG loader where no job system runs (benchmarks): it reads, converts
// and merges a SWF file's first frame at once on the calling thread.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render/vector/XVGServices.h"

namespace talvo::render::test {

class ImmediateXVGLoader final : public IXVGLoader {
public:
    void Load(const Path& source, const Path& bitmapFolder, XVGLoadListener& listener) override;
    void Cancel(XVGLoadListener&) override {}
    void TouchPendingRequest(const Path&) override {}

    int32_t GetLoadCount() const { return loads_; }

private:
    struct Entry {
        std::shared_ptr<const xvg::FrameDef> frame;  // null: the load failed
        TBounds2D<float> bounds;
    };
    std::map<std::string, Entry> files_;
    int32_t loads_ = 0;
};

// Installs the loader while it lives.
class ScopedXVGServices {
public:
    ScopedXVGServices();
    ~ScopedXVGServices();
    ImmediateXVGLoader loader;
};

}  // namespace talvo::render::test
