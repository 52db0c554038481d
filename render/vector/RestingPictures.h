#pragma once
// Pictures of vector-graphics entities at rest. A large vector entity costs the driver in
// proportion to its triangles every frame, though while the camera, the entity and everything below
// it rest, each frame draws the same pixels. Once such an entity has drawn complete in one frame and
// the next finds it unchanged, its subtree is drawn into a picture of the target pixels it covers
// (premultiplied, as the walk draws, at the target's sample count), the picture is laid over the
// target in place of the content, and later frames lay the picture again while nothing changed.
//
// Any change drops the picture: the entity's draw matrix (the camera and its placement), its world
// alpha and colour transform, the viewport, the target or its size and content scale, anything
// below it (EntityImpl::GetContentRevision), a frame that did not draw it, or the device.
//
// A picture keeps its colour only: it is drawn into a render target of its own (with the depth and
// stencil the walk's draws may need), copied into a plain texture and the target let go of at once,
// so what rests costs four bytes a pixel.
//
// Memory is bounded: the pictures kept cover together at most twice the target's pixels, and at
// most kMaxPictures are kept; an entity beyond the bound draws its content as before.
//
// While a picture rests, the meshes of the shapes under it are not drawn. Where the picture is the
// larger of the two, the shapes give their meshes back (ReleaseOutweighedMeshes says why). When
// such a picture is dropped because the entity's draw matrix or its alpha changed, it stays as a
// stand-in: the shapes are asked for their levels again, and until they draw complete the frame
// lays the last picture carried by the change of the draw matrix, at the new alpha, instead of the
// part of the art that is ready (the frame still says it is below the quality wanted).

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "foundation/base/NonCopyable.h"
#include "foundation/types/Color.h"
#include "foundation/types/IntegerGeometry.h"

namespace talvo::render {

class CanvasRenderer;
class EntityImpl;
class RenderContext;
class Renderer;
class TextureObject;
struct ViewState;

struct RestingPictureStatistics {
    int32_t picturesMade = 0;   // subtrees drawn into a picture
    int32_t picturesLaid = 0;   // frames an entity was drawn from its picture (made or kept)
    int32_t picturesDropped = 0;  // pictures let go of for a change
    int32_t overBudget = 0;     // entities at rest drawn as content for the memory bound
    int32_t meshesReleased = 0;  // pictures at rest for which the shapes gave their meshes back
    int32_t standInsLaid = 0;   // frames a moved entity was drawn from its last picture meanwhile
};

class RestingPictures final : NonCopyable {
public:
    static constexpr int32_t kMaxPictures = 8;

    explicit RestingPictures(Renderer& renderer) : renderer_(renderer) {}
    ~RestingPictures();

    // For an entity whose content the walk draws now at the quality wanted: lays its picture and
    // returns true when it has rested since the last frame (its children are not drawn then);
    // false: the walk draws the children, and AfterChildren follows.
    bool Draw(CanvasRenderer& canvas, EntityImpl& entity, const ViewState& view);
    void AfterChildren(CanvasRenderer& canvas, EntityImpl& entity, bool complete);

    // Pictures not laid in the frame before `frameNumber` are let go of.
    void BeginFrame(int32_t frameNumber);
    // Lets every picture go (the device goes, the renderer stops).
    void Release();

    // Pixels the kept pictures cover, and the bytes they hold.
    int64_t GetKeptPixels() const;  // stand-ins included
    int64_t GetKeptBytes() const { return 4 * GetKeptPixels(); }
    const RestingPictureStatistics& GetStatistics() const { return stats_; }
    void ResetStatistics() { stats_ = RestingPictureStatistics{}; }

private:
    // What the entity's pixels depend on.
    struct Key {
        const EntityImpl* entity = nullptr;
        const RenderContext* target = nullptr;
        Size2i targetSize;
        float scale = 1.0f;
        glm::vec4 viewport{0.0f};
        glm::mat4 matrix{1.0f};
        float alpha = 1.0f;
        Cxform cxform;
        uint64_t revision = 0;
        bool operator==(const Key& other) const;
    };
    struct Entry {
        Key key;
        int32_t lastFrame = 0;
        bool awaitingChildren = false;  // drawn as content this frame, AfterChildren to come
        bool rested = false;            // the last frame drew it complete under this key
        std::unique_ptr<TextureObject> picture;  // the colour of `rect`, premultiplied
        Rect2i rect;                    // the target pixels the picture covers
        bool ready = false;             // the picture holds the complete subtree under this key
        bool meshesReleased = false;    // the shapes under it gave their meshes back for the picture
        int32_t releaseFrame = -1;      // the frame that gives them back, once the picture has rested
        // The last picture, under the key it was drawn with, while the shapes make their meshes again.
        std::unique_ptr<TextureObject> standIn;
        Rect2i standInRect;
        Key standInKey;
        size_t standInMark = 0;         // the walk's pass before the children, cut back to it
    };

    Key MakeKey(CanvasRenderer& canvas, EntityImpl& entity, const ViewState& view) const;
    Entry* Find(const EntityImpl& entity, const RenderContext* target);
    // Draws the subtree into the entry's picture; false when it cannot have one.
    bool MakePicture(CanvasRenderer& canvas, EntityImpl& entity, const ViewState& view, Entry& entry);
    // Lays `picture` over `rect` of the viewport, carried by `change` (clip space to clip space),
    // its premultiplied texels times `fade`.
    static void Lay(CanvasRenderer& canvas, TextureObject* picture, const Rect2i& rect, const glm::vec4& viewport,
                    const glm::mat4& change, float fade = 1.0f);
    void DropPicture(Entry& entry);
    // Keeps the dropped picture of `entry` as its stand-in where its shapes gave their meshes back
    // and only the draw matrix or the alpha changed; lets go of a stand-in the new key does not suit.
    void KeepStandIn(Entry& entry, const Key& key);
    // The rule for the meshes under a picture at rest; true when they were given back.
    bool ReleaseOutweighedMeshes(EntityImpl& entity, int64_t pictureBytes) const;

    Renderer& renderer_;
    std::vector<Entry> entries_;
    int32_t frame_ = 0;
    // The entity whose picture is being drawn (its own draw inside is plain content).
    const EntityImpl* drawing_ = nullptr;
    bool drawnComplete_ = false;
    RestingPictureStatistics stats_;
};

}  // namespace talvo::render
