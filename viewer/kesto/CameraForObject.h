#pragma once
// The camera that frames an object at the current aspect ratio (null: the overview), as the
// navigation system computes it; handed to the filters that need it.

#include <functional>

#include "viewer/camera/Camera.h"

namespace talvo::viewer {
class ZObject;
}  // namespace talvo::viewer

namespace talvo::viewer::kesto {

using CameraForObject = std::function<Camera(const ZObject*)>;

}  // namespace talvo::viewer::kesto
