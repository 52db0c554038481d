#pragma once
// Changing the presenter note of a place on the path while a presentation is open: the note lives
// in the document's path, its editor path and the viewer path, and changes in all three or none.

#include <string>

#include "document/open/Document.h"
#include "document/open/PathPosition.h"
#include "viewer/scene/ZPath.h"

namespace talvo::viewer {

class PresentEditingUtils {
public:
    // Action k of a viewer step (position action k + 1) is the k-th action of a kind the viewer
    // knows in the document step, which can sit at a later index when unknown kinds precede it.
    [[nodiscard]] static bool SetPresenterNote(const PathPosition& position, const std::string& note,
                                               Document& document, ZPath& path);
};

}  // namespace talvo::viewer
