#pragma once
// The part of the canvas the viewer shows: the world point at the centre of the view, the view's
// rotation in degrees and the visible width and height in world units. A plain value, copied freely.
//
// Three spaces meet here, none flipped against another: world (canvas units, doubles), normalised
// device coordinates (-1..1 across the view, floats) and screen (pixels inside a viewport, floats).
// NDC (-1, -1) is the viewport's (x, y) corner.

#include <ostream>

#include <glm/vec2.hpp>

#include "foundation/types/Bounds2D.h"
#include "foundation/types/IntegerGeometry.h"

namespace talvo::viewer {

class Camera {
public:
    Camera() = default;
    // Stores the rotation as given, without bringing it into [0, 360).
    Camera(glm::dvec2 position, float rotation, glm::dvec2 size)
        : px(position.x), py(position.y), r(rotation), sx(size.x), sy(size.y) {}

    glm::dvec2 GetPosition() const { return {px, py}; }
    float GetRotation() const { return r; }
    glm::dvec2 GetSize() const { return {sx, sy}; }

    void SetPosition(glm::dvec2 position) { px = position.x, py = position.y; }
    // Brought into [0, 360).
    void SetRotation(float degrees) { r = NormalizeRotation(degrees); }
    void SetSize(glm::dvec2 size) { sx = size.x, sy = size.y; }

    void Translate(glm::dvec2 v) { px += v.x, py += v.y; }
    void Rotate(float deltaDegrees) { SetRotation(r + deltaDegrees); }
    // A factor of 2 shows half the width and height.
    void Zoom(double factor);

    float GetAspectRatio() const { return static_cast<float>(sx / sy); }
    // The axis-aligned world box around the rotated view rectangle.
    TBounds2D<double> GetBounds() const;

    glm::vec2 WorldToNDC(glm::dvec2 world) const;
    glm::vec2 WorldDeltaToNDC(glm::dvec2 vector) const;
    glm::dvec2 NDCToWorld(glm::vec2 ndc) const;
    glm::dvec2 NDCDeltaToWorld(glm::vec2 vector) const;

    // Compares the doubles, then the rotation; a NaN anywhere makes cameras unequal, even to themselves.
    bool operator==(const Camera& other) const;
    bool operator!=(const Camera& other) const { return !(*this == other); }

    // Degrees into [0, 360) in single precision for every finite value; NaN and -0.0 stay as they
    // are, an infinity becomes NaN.
    static float NormalizeRotation(float degrees);

    double px = 0.0;
    double py = 0.0;
    float r = 0.0f;
    double sx = 1000.0;
    double sy = 1000.0;
};

// "Camera(px=0, py=0, r=0, sx=1000, sy=1000)", in the stream's number format.
std::ostream& operator<<(std::ostream& out, const Camera& camera);

// Between NDC and the pixels of a viewport, in single precision.
glm::vec2 NDCToScreen(glm::vec2 ndc, const Rect2i& viewport);
glm::vec2 NDCDeltaToScreen(glm::vec2 vector, const Rect2i& viewport);
glm::vec2 ScreenToNDC(glm::vec2 screen, const Rect2i& viewport);
glm::vec2 ScreenDeltaToNDC(glm::vec2 vector, const Rect2i& viewport);

// Between the world and the pixels of a viewport, through the camera.
glm::vec2 WorldToScreen(glm::dvec2 world, const Camera& camera, const Rect2i& viewport);
glm::vec2 WorldDeltaToScreen(glm::dvec2 vector, const Camera& camera, const Rect2i& viewport);
glm::dvec2 ScreenToWorld(glm::vec2 screen, const Camera& camera, const Rect2i& viewport);
glm::dvec2 ScreenDeltaToWorld(glm::vec2 vector, const Camera& camera, const Rect2i& viewport);

}  // namespace talvo::viewer
