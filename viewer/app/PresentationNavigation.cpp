#include "viewer/app/PresentationNavigation.h"

#include "foundation/log/Log.h"

namespace talvo::viewer {

PresentationNavigation CreatePresentationNavigation(int32_t documentType, const NavigationContext&) {
    // The navigation systems of the two types join here as they are built.
    log::Error("CreatePresentationNavigation: no navigation for document type %s in this build", documentType);
    return {};
}

}  // namespace talvo::viewer
