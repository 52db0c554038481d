/*
 * Hands device loss and restore to each tracked resource, which is taken to be an
 * ImageResourceImpl, in list order.
 */
#include "render/core/ImageResourceManager.h"

namespace talvo::render {

void ImageResourceManager::NotifyDeviceLost() {
    resources_.ForEach([](TrackedObject& object) { static_cast<ImageResourceImpl&>(object).OnDeviceLost(); });
}

void ImageResourceManager::NotifyDeviceRestored() {
    resources_.ForEach([](TrackedObject& object) { static_cast<ImageResourceImpl&>(object).OnDeviceRestored(); });
}

}  // namespace talvo::render
