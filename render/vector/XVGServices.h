#pragma once
// What vector-graphics drawing asks of the pieces that load, substitute and convert SWF files. Those
// pieces (the impostor generator, the SWF-to-PNG converter; tests also put their own loader and
// entity factory) install themselves here and take themselves away before they die; while the
// impostor factory or the converter is missing, what needs it does without (no impostor is made,
// an SWF impostor shows its low-resolution picture only). Main-thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "foundation/path/Path.h"
#include "foundation/types/Bounds2D.h"
#include "foundation/types/IntegerGeometry.h"
#include "vector/load/XVGLoader.h"
#include "vector/model/FrameDef.h"

namespace talvo::render {

class EntityImpl;
class Entity;
class Image;
class SceneImpl;
class TextureObject;
class XVGEntityImpl;
class XVGModelImpl;
class XVGModel;

// One listener of a load, the SWF loader's own: the loader calls exactly one of onLoaded, onFailed
// and onDropped, at most once, and never after Cancel. A loader that drops its requests unanswered
// (it shuts down or goes) says so through onDropped, so that nobody keeps asking it for anything
// afterwards.
using XVGLoadListener = xvg::XVGLoader::Listener;

class IXVGLoader {
public:
    virtual ~IXVGLoader() = default;
    // One request per file, shared by its listeners; the frame's bitmaps go into `bitmapFolder`. A
    // file already loaded (or failed) answers before Load returns.
    virtual void Load(const Path& source, const Path& bitmapFolder, XVGLoadListener& listener) = 0;
    // The listener is dropped from its request; no call reaches it afterwards.
    virtual void Cancel(XVGLoadListener& listener) = 0;
    // The pending load of that file, if any, moves ahead of other jobs.
    virtual void TouchPendingRequest(const Path& source) = 0;
};

// The bitmap substitute of an XVG model, shared by the model's entities.
class IXVGImpostor {
public:
    virtual ~IXVGImpostor() = default;
    // The picture is loaded and can be drawn.
    virtual bool IsReady() const = 0;
    // The picture will never be there (it could not be written or read): the content stands alone.
    virtual bool HasFailed() const = 0;
    // The picture's texture; null while there is none.
    virtual TextureObject* GetTexture() = 0;
    // An entity that shows the picture; the first one with no request active issues the generation.
    virtual void AddUser(EntityImpl& entity) = 0;
    virtual void RemoveUser(EntityImpl& entity) = 0;
    // A pending generation moves to the front of its queue; a loading picture is marked used.
    virtual void Touch() = 0;
    // The picture's extent in the owner's local units, and in pixels.
    virtual glm::vec2 GetSize() const = 0;
    virtual Size2i GetBitmapSize() const = 0;
};

// Makes the impostor of a model for its first entity, writing its picture to `pngFile`.
using XVGImpostorFactory = std::function<std::unique_ptr<IXVGImpostor>(EntityImpl& owner, const Path& pngFile)>;

// A named group of the entities built for an XVG entity.
struct XVGNamedEntities {
    std::string name;
    std::vector<Entity*> entities;
};

// A link of the content: its address and the entities whose areas make up where it is clicked.
struct XVGLinkArea {
    std::string url;
    std::vector<Entity*> entities;
};

// What the entity factory built below an XVG entity, beyond the entities themselves.
struct XVGBuiltContent {
    std::vector<XVGNamedEntities> named;
    std::vector<XVGLinkArea> links;
};

// Builds an entity per display item of the model's frame below the XVG entity.
using XVGEntityFactory = std::function<XVGBuiltContent(XVGModelImpl& model, XVGEntityImpl& entity, SceneImpl& scene)>;

// What a low-resolution drawing did.
struct LowResDrawResult {
    bool abandoned = false;   // nothing was drawn (the content is not ready)
    bool incomplete = false;  // drawn in part; call again with resume
};

// Where SWF impostors get their pictures: PNG files written in turn and low-resolution drawings.
class ISwfPictureSource {
public:
    using Callback = std::function<void(XVGModel* model, TBounds2D<float> bounds, bool success)>;
    virtual ~ISwfPictureSource() = default;
    // Queues the model's picture at `size` pixels into `output`; starts the model's load.
    virtual void Request(XVGModel* model, int32_t size, const Path& output, Callback callback) = 0;
    virtual void Prioritize(XVGModel* model) = 0;
    virtual void Cancel(XVGModel* model) = 0;
    // Draws the model into the image's texture, continuing an incomplete drawing with `resume`.
    virtual LowResDrawResult DrawLowRes(XVGModel* model, Image& image, bool resume) = 0;
};

// Installed services; each setter replaces what was there (null or empty removes it). The program
// installs its XVGServiceSet once at start-up. Without an installed loader a model's load fails,
// without a factory BuildXVGEntityTree builds; the impostor factory and the picture source have
// no stand-in.
void SetXVGLoader(IXVGLoader* loader);
IXVGLoader* GetXVGLoader();
void SetXVGImpostorFactory(XVGImpostorFactory factory);
const XVGImpostorFactory& GetXVGImpostorFactory();
void SetXVGEntityFactory(XVGEntityFactory factory);
const XVGEntityFactory& GetXVGEntityFactory();
void SetSwfPictureSource(ISwfPictureSource* converter);
ISwfPictureSource* GetSwfPictureSource();

}  // namespace talvo::render
