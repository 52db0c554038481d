#pragma once
// Stand-ins for the services vector-graphics drawing is given in the program: a loader that reads,
// converts and merges a SWF file's first frame at once on the calling thread, and an entity factory
// that builds one entity per display item (sprites as groups, clip layers as masked groups).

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

// The factory the tests install: every display item of the frame below the entity.
std::vector<XVGNamedEntities> BuildXVGEntities(XVGModelImpl& model, XVGEntityImpl& entity, SceneImpl& scene);

// Installs a loader and the factory while it lives.
class ScopedXVGServices {
public:
    ScopedXVGServices();
    ~ScopedXVGServices();
    ImmediateXVGLoader loader;
};

}  // namespace talvo::render::test
