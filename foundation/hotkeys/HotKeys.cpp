#include "foundation/hotkeys/HotKeys.h"

#include <unordered_map>

namespace talvo {
namespace {

std::unordered_map<int32_t, HotKeys::Action>& Table() {
    static std::unordered_map<int32_t, HotKeys::Action> table;
    return table;
}

}  // namespace

void HotKeys::Register(int32_t key, Action action) {
    Table()[key] = std::move(action);
}

void HotKeys::Unregister(int32_t key) {
    Table().erase(key);
}

void HotKeys::Clear() {
    Table().clear();
}

bool HotKeys::Invoke(int32_t key) {
    const auto it = Table().find(key);
    if (it == Table().end()) return false;
    // A copy, so an action may rebind or unbind its own key while it runs.
    const Action action = it->second;
    if (action) action();
    return true;
}

}  // namespace talvo
