#include "foundation/fs/PathStream.h"

#include <string>

namespace talvo {

int32_t WritePath(Stream& stream, const Path& path) {
    const int32_t root = stream.WriteInt32(static_cast<int32_t>(path.GetRoot()));
    const int32_t text = stream.WriteString(path.GetString());
    return root < 0 || text < 0 ? -1 : root + text;
}

bool ReadPath(Stream& stream, Path& path) {
    int32_t root = 0;
    if (stream.ReadInt32(root) != 4) return false;
    // ReadString leaves the string untouched on a negative length; a non-empty start makes that
    // show as a count that does not match the string.
    std::string text = "?";
    const int32_t got = stream.ReadString(text);
    if (got < 4 || got != 4 + static_cast<int32_t>(text.size())) return false;
    path = Path(static_cast<Root>(root), text);
    return true;
}

}  // namespace talvo
