#pragma once

namespace talvo {

class UIContext;

// The engine's debug look: rounded corners and a dark grey set with a light blue accent.
void ApplyDebugUIStyle(UIContext& context);

}  // namespace talvo
