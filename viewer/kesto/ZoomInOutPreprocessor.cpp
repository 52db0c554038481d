/*
 * Rewrites zoom-in and zoom-out presses into plain zoom commands about the camera controller's
 * zoom center, and passes every other command through unchanged.
 */
#include "viewer/kesto/ZoomInOutPreprocessor.h"

namespace talvo::viewer::kesto {

void ZoomInOutPreprocessor::Process(NavigationCommand& out, const NavigationCommand& in) {
    switch (in.GetKind()) {
        case CommandKind::ZoomOut:
            // Zoom out multiplies the pending target size, so a target of 10 becomes 14; zoom in
            // divides it, so 14 goes back to 10.
            out = NavigationCommand::Zoom(cameraController_.GetZoomCenter(), cameraController_.GetTargetSize() * kStep);
            return;
        case CommandKind::ZoomIn:
            out = NavigationCommand::Zoom(cameraController_.GetZoomCenter(), cameraController_.GetTargetSize() / kStep);
            return;
        default: out = in; return;
    }
}

}  // namespace talvo::viewer::kesto
