#pragma once
// The entities of an XVG entity's content: one per node of the frame's entity tree (shapes, texts,
// images, sprites and clip groups as groups, a clip group masked by its mask's entity), below the
// XVG entity, each drawing the model's child model of its definition. A shape built where it is
// drawn draws a model of its own, which the XVG entity keeps. A named sprite is listed with
// its group and every entity below it; a button that opens an address is a link area of its group.

#include <vector>

#include "render/vector/XVGServices.h"

namespace talvo::render {

XVGBuiltContent BuildXVGEntityTree(XVGModelImpl& model, XVGEntityImpl& entity, SceneImpl& scene);

}  // namespace talvo::render
