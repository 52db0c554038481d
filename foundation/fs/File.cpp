#include "foundation/fs/File.h"

namespace talvo {

const char* FileOpenModeName(FileOpenMode mode) {
    switch (mode) {
        case FS_READ: return "FS_READ";
        case FS_WRITE: return "FS_WRITE";
        case FS_APPEND: return "FS_APPEND";
        default: return "FS_UNKNOWN";
    }
}

std::ostream& operator<<(std::ostream& out, FileOpenMode mode) {
    return out << FileOpenModeName(mode);
}

}  // namespace talvo
