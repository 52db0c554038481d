#pragma once
// The process-wide table of global hot keys: a key-down event is offered here after the debug UI
// and before the viewer; a bound key runs its action and counts as handled. Main thread only.

#include <cstdint>
#include <functional>

namespace talvo {

class HotKeys {
public:
    using Action = std::function<void()>;

    // Binds the key, replacing an earlier binding.
    static void Register(int32_t key, Action action);
    static void Unregister(int32_t key);
    static void Clear();
    // Runs the key's action; false when the key is not bound.
    static bool Invoke(int32_t key);
};

}  // namespace talvo
