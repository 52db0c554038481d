// The part of a card's plane a view shows, for a card seen head-on and tilted away under a
// perspective camera.

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "render/scene/RenderCamera.h"
#include "render/scene3d/VisibleLocalRect.h"

namespace talvo::render::test {
namespace {

// 90 degrees wide and high, from z = -100 looking along +z: at z = 0 it sees x and y in -100..100.
glm::mat4 ViewProjection() {
    RenderCamera camera;
    camera.SetPerspective(1.0, 45.0, 1.0, 1000.0);  // half the angle
    camera.position = glm::dvec3(0.0, 0.0, -100.0);
    return glm::mat4(camera.GetProjectionMatrix() * camera.GetViewMatrix());
}

TEST(VisibleLocalRect, IsThePartOfTheRectangleInsideTheFrustum) {
    const glm::mat4 vp = ViewProjection();
    struct Case {
        const char* name;
        glm::mat4 model;
        TBounds2D<float> rect;
        TBounds2D<float> expected;  // empty: nothing shows
    };
    const Case cases[] = {
        {"inside", glm::mat4(1.0f), {{-50, -50}, {50, 50}}, {{-50, -50}, {50, 50}}},
        {"reaching out to the right and below", glm::mat4(1.0f), {{0, 0}, {300, 400}}, {{0, 0}, {100, 100}}},
        {"wholly beside the view", glm::mat4(1.0f), {{150, -50}, {250, 50}}, {}},
        {"behind the eye", glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, -150)), {{-50, -50}, {50, 50}}, {}},
        // Moved by 40 in its own units: the visible part is moved back.
        {"a moved card", glm::translate(glm::mat4(1.0f), glm::vec3(40, 0, 0)), {{-500, -10}, {500, 10}},
         {{-140, -10}, {60, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TBounds2D<float> visible = VisibleLocalRect(vp * c.model, c.rect);
        if (c.expected.IsEmpty()) {
            EXPECT_TRUE(visible.IsEmpty());
            continue;
        }
        ASSERT_FALSE(visible.IsEmpty());
        EXPECT_NEAR(visible.min.x, c.expected.min.x, 0.01f);
        EXPECT_NEAR(visible.min.y, c.expected.min.y, 0.01f);
        EXPECT_NEAR(visible.max.x, c.expected.max.x, 0.01f);
        EXPECT_NEAR(visible.max.y, c.expected.max.y, 0.01f);
    }
}

TEST(VisibleLocalRect, ACardTiltedAwayIsCutByTheFarPlaneAndTheSides) {
    // Tilted 80 degrees about x: its far part runs off into the distance, and the view's sides
    // close in on it, so the far plane (1000) and the side planes cut it.
    const glm::mat4 model = glm::rotate(glm::mat4(1.0f), glm::radians(80.0f), glm::vec3(1, 0, 0));
    const TBounds2D<float> visible = VisibleLocalRect(ViewProjection() * model, {{-5000, -5000}, {5000, 5000}});
    ASSERT_FALSE(visible.IsEmpty());
    EXPECT_LT(visible.max.y - visible.min.y, 10000.0f);
    EXPECT_LT(visible.max.x - visible.min.x, 10000.0f);
    // The line through the camera's axis (x = 0) shows.
    EXPECT_LT(visible.min.x, 0.0f);
    EXPECT_GT(visible.max.x, 0.0f);
}

}  // namespace
}  // namespace talvo::render::test
