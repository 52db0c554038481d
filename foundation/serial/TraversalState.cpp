/*
 * Builds location text for failure messages from the step stack, and records a failure's code and
 * message with that location spliced in.
 */
#include "foundation/serial/TraversalState.h"

namespace talvo::serial::detail {

void TraversalState::SetLocationIndex(int32_t index) {
    if (!locations_.empty()) {
        locations_.back().index = index;
    }
}

// The first two keys form the braced head and their indexes are never shown, so keys ref_3, Node
// and children at index 2 give {ref_3:Node}.children[2], and an empty stack gives {:}.
std::string TraversalState::FormatLocation() const {
    auto key = [this](size_t i) { return i < locations_.size() ? locations_[i].key : std::string_view(); };
    std::string out = "{";
    out += key(0);
    out += ':';
    out += key(1);
    out += '}';
    for (size_t i = 2; i < locations_.size(); ++i) {
        out += '.';
        out += locations_[i].key;
        if (locations_[i].index != -1) {
            out += '[';
            out += std::to_string(locations_[i].index);
            out += ']';
        }
    }
    return out;
}

ErrorCode TraversalState::Fail(ErrorCode code, std::string_view message) {
    static constexpr std::string_view kPlaceholder = "{loc}";
    code_ = code;
    message_.assign(message);
    size_t at = message_.find(kPlaceholder);
    if (at != std::string::npos) {
        message_.replace(at, kPlaceholder.size(), FormatLocation());
    }
    return code;
}

}  // namespace talvo::serial::detail
