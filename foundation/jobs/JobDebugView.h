#pragma once
// Pieces the job kinds use to show their input in the job-system debug panel.

#include "foundation/path/Path.h"

namespace talvo {

// A read-only single-line text field labelled "filepath" holding the native form of `path`.
void DrawFilePathField(const Path& path);

namespace detail {
// The grey note shown for kinds without a view of their input.
void DrawNoInputView();
}  // namespace detail

}  // namespace talvo
