/*
 * Table-driven test of kesto::PickObject. Each case gives a tap point, candidate objects looked up
 * by id in a ZoomPresentation world, the object in focus, the current topic and the
 * parent-selection flag. The test checks which object's id is picked.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "viewer/kesto/TapTarget.h"
#include "viewer/tests/KestoDocuments.h"

namespace talvo::viewer {
namespace {

using namespace testing;

TEST(TapTargetTest, PicksByTopicZoomAreaSizeAndFocus) {
    ZoomPresentation world;
    const Camera camera({0, 0}, 0.0f, {50, 50});  // z1 fits the view, z2 does not
    const struct {
        const char* name;
        glm::dvec2 point;
        // Candidates appear in differing orders across cases (z2 before z1, z1 before z2), so the
        // expected picks do not follow from list position alone.
        std::vector<const char*> candidates;
        const char* current;
        const char* topic;
        // Only the parent-selection case sets this. With no new candidate, it expects "T" instead
        // of keeping the focused "inT".
        bool parentSelection;
        const char* picked;
    } cases[] = {
        {"an object directly in the topic", {300, 0}, {"inT"}, "T", "T", false, "inT"},
        {"an object in a child topic picks that topic", {0, 0}, {"inT", "inChild"}, "T", "T", false, "child"},
        {"the largest zoom area that fits the view", {0, 0}, {"z2", "z1"}, "T", "T", false, "z1"},
        {"else the smallest larger one", {0, 0}, {"z2"}, "T", "T", false, "z2"},
        {"the zoom area in focus is never picked again", {0, 0}, {"z1", "z2"}, "z1", "T", false, "z2"},
        {"nothing new keeps the focus", {0, 0}, {}, "inT", "T", false, "inT"},
        {"nothing new with parent selection goes one level out", {0, 0}, {}, "inT", "T", true, "T"},
        {"an object that is not hit at the point is ignored", {0, 0}, {"inT"}, "T", "T", false, "T"},
        {"in a stack chapter an object of it picks the first page", {50, 900}, {"inS"}, "S", "S", false, "s1"},
        {"a top-level topic is entered at its first page", {0, 0}, {"inChild", "T"}, "-", "-", false, "child"},
    };
    for (const auto& c : cases) {
        std::vector<ZObject*> candidates;
        for (const char* id : c.candidates) candidates.push_back(world.Find(id));
        ZObject* picked = kesto::PickObject(c.point, world.loaded.scene, candidates, camera, world.Find(c.current),
                                            world.Topic(c.topic), c.parentSelection);
        // Streaming the case name labels each failure with the row that produced it.
        EXPECT_EQ(IdOf(picked), c.picked) << c.name;
    }
}

}  // namespace
}  // namespace talvo::viewer
