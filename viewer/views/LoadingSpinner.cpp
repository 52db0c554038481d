/*
 * Shows a spinner image entity that stays invisible (alpha 0) until its image loads, then places
 * it by size, position and rotation. Every live spinner is linked into one function-local static
 * list, so AnimateAll can give all of them one rotation derived from a time in turns. Each setter
 * stores its value and recomputes the whole transform.
 */
#include "viewer/views/LoadingSpinner.h"

#include <cmath>

#include <glm/mat2x2.hpp>

#include "render/models/ImageModel.h"
#include "render/core/Renderer.h"
#include "render/scene/EntityGroup.h"

namespace talvo::common {

namespace {

// One full turn in radians.
constexpr double kFullTurn = 6.283185307179586;

// The list outlives every spinner; at exit it lets go of whatever is still listed.
struct SpinnerList {
    IntrusiveListNode head;
    // The nodes are unlinked one at a time from the head until the list is empty.
    ~SpinnerList() {
        while (head.IsLinked()) head.next->Unlink();
    }
};

// The fractional part of the time is taken as turns; e.g. 2.25 gives 0.25, which is π/2. A
// negative time keeps its sign through fmod.
float TurnAt(double time) { return static_cast<float>(std::fmod(time, 1.0) * kFullTurn); }

}  // namespace

IntrusiveListNode& LoadingSpinner::LiveSpinners() {
    // A function-local static, created on first use.
    static SpinnerList list;
    return list.head;
}

LoadingSpinner::LoadingSpinner(render::Scene& scene, ModelMaps& maps, const Path& resourceFolder,
                               render::ModelManager& models)
    : scene_(scene) {
    Path path = resourceFolder;
    path.Append("images/loading.png");
    // Under the fixed key, every spinner shares one image from the maps.
    image_ = maps.GetOrLoadImage("__loading", path);
    model_ = models.MakeOwned(render::CreateImageModel(models, image_));
    entity_ = scene_.CreateImageEntity(model_.get());
    entity_->SetAlpha(0.0f);
    // Called at once when the image has already settled; then the id returned is 0.
    callbackId_ = image_->AddStateCallback([this](bool loaded) {
        callbackId_ = 0;
        // A failed load leaves the spinner invisible.
        if (!loaded) return;
        entity_->SetAlpha(1.0f);
        UpdateTransform();
    });
    image_->Touch();
    hook_.spinner = this;
    // Inserting before the head of the circular list appends the spinner at the tail.
    hook_.MoveBefore(&LiveSpinners());
}

LoadingSpinner::LoadingSpinner(render::Scene& scene, ModelMaps& maps, const Path& resourceFolder)
    : LoadingSpinner(scene, maps, resourceFolder, render::GetModelManager()) {}

LoadingSpinner::~LoadingSpinner() {
    if (callbackId_ != 0) image_->RemoveStateCallback(callbackId_);
    scene_.DestroyEntity(entity_);
    hook_.Unlink();
}

void LoadingSpinner::SetSize(double size) {
    size_ = size;
    UpdateTransform();
}

void LoadingSpinner::SetPosition(double x, double y) {
    x_ = x;
    y_ = y;
    UpdateTransform();
}

void LoadingSpinner::SetRotation(float radians) {
    rotation_ = radians;
    UpdateTransform();
}

void LoadingSpinner::SetPhase(double phase) { SetRotation(TurnAt(phase)); }

void LoadingSpinner::AttachNextTo(render::Entity* entity) {
    // Nothing is attached when the entity has no parent.
    if (render::EntityGroup* parent = entity->GetParent()) parent->InsertChildAfter(entity, entity_);
}

void LoadingSpinner::AttachTo(render::EntityGroup* group) { group->AddChild(entity_); }

bool LoadingSpinner::AnimateAll(double time) {
    IntrusiveListNode& list = LiveSpinners();
    // An unlinked head means no live spinners, and false tells the caller nothing was animated.
    if (!list.IsLinked()) return false;
    const float rotation = TurnAt(time);
    for (IntrusiveListNode* node = list.next; node != &list; node = node->next) {
        static_cast<Hook*>(node)->spinner->SetRotation(rotation);
    }
    return true;
}

void LoadingSpinner::UpdateTransform() {
    const Size2i pixels = image_->GetSize();
    const double w = pixels.width;
    const double h = pixels.height;
    // Nothing is placed until the image has a size; the load callback calls this again once it
    // does.
    if (w <= 0.0 || h <= 0.0) return;
    const double sx = size_ / w;
    const double sy = size_ / h;
    const double r = static_cast<double>(rotation_);
    const double c = std::cos(r);
    const double s = std::sin(r);
    // Columns: the image's x axis scaled by sx and its y axis by sy, both turned by r; the image's
    // centre lands on the position.
    const glm::dmat2 linear(sx * c, sx * s, -sy * s, sy * c);
    // Size 32 on a 64 x 64 image at rotation 0 gives sx = 0.5 and a corner at (x - 16, y - 16).
    const glm::dvec2 corner = glm::dvec2(x_, y_) + linear * glm::dvec2(-w / 2.0, -h / 2.0);
    entity_->SetTransform(Affine2D(linear, corner));
}

}  // namespace talvo::common
