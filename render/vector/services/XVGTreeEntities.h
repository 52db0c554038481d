#pragma once
// The entity factory of XVG entities: the entity tree of a loaded frame (vector/entities) made
// into render entities below the XVG entity, over the child models of its XVG model. A shape whose
// geometry was baked for its sprites' accumulated space gets a shape model of its own, owned by
// its entity.

#include <vector>

#include "render/vector/XVGServices.h"

namespace talvo::render {

std::vector<XVGNamedEntities> CreateXVGTreeEntities(XVGModelImpl& model, XVGEntityImpl& entity, SceneImpl& scene);

}  // namespace talvo::render
