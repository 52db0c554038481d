#pragma once
// The program's vector road for tests that draw SWF files through it: the XVG loader (through the
// job system), glyph caches and the vector drawing on a headless canvas, without the bitmap
// substitutes of the program.

#include <memory>
#include <vector>

#include "foundation/testing/TempFolder.h"
#include "render/tests/canvas/CanvasFixture.h"
#include "render/text/GlyphCaches.h"
#include "render/vector/VectorDrawing.h"
#include "render/vector/XVGLoaderService.h"
#include "render/vector/XVGModel.h"
#include "text/fonts/FontManager.h"

namespace talvo::render::test {

class VectorRoadTest : public CanvasWithJobsTest {
protected:
    void SetUp() override {
        CanvasWithJobsTest::SetUp();
        if (HasFatalFailure()) return;
        caches = std::make_unique<GlyphCaches>(fonts);
        loader = std::make_unique<XVGLoaderService>(renderer);
        SetXVGLoader(loader.get());
        drawing = std::make_unique<VectorDrawing>(renderer, CanvasRenderer::Get());
    }
    void TearDown() override {
        jobs.Settle();
        SetXVGLoader(nullptr);
        loader.reset();
        drawing.reset();
        CanvasWithJobsTest::TearDown();
        caches.reset();
    }

    text::FontManager fonts;
    std::unique_ptr<GlyphCaches> caches;
    std::unique_ptr<XVGLoaderService> loader;
    std::unique_ptr<VectorDrawing> drawing;
    talvo::test::TempFolder folder;
    std::vector<ModelPtr<XVGModel>> models;
};

}  // namespace talvo::render::test
