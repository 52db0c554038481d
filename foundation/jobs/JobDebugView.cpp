#include "foundation/jobs/JobDebugView.h"

namespace talvo {

void DrawFilePathField(const Path&) {}

namespace detail {
void DrawNoInputView() {}
}  // namespace detail

}  // namespace talvo
