#pragma once
// The presentation services of a view fixture: its render scene, shape models and image resources.

#include "viewer/app/LoadedPresentation.h"
#include "viewer/tests/ViewFixture.h"

namespace talvo::viewer::testing {

inline PresentationServices FixtureServices(ViewFixture& fixture) {
    return PresentationServices{.renderScene = &fixture.scene,
                                .models = fixture.Context().models,
                                .images = &fixture.imageResources};
}

}  // namespace talvo::viewer::testing
