#pragma once
// How a waiting job's input reads in the job-system statistics: a labelled text, or nothing for
// kinds that do not describe their input.

#include <string>

#include "foundation/path/Path.h"

namespace talvo {

struct JobInputDescription {
    std::string label;
    std::string text;

    bool IsEmpty() const { return label.empty() && text.empty(); }
};

// Labelled "filepath", holding the native form of `path`.
JobInputDescription DescribeFilePath(const Path& path);

}  // namespace talvo
