/*
 * Gives each file open mode a name for log messages; the stream operator writes the same name, so
 * Format's "%s" prints a mode by name.
 */
#include "foundation/fs/File.h"

namespace talvo {

const char* FileOpenModeName(FileOpenMode mode) {
    switch (mode) {
        case FileOpenMode::FS_READ: return "FS_READ";
        case FileOpenMode::FS_WRITE: return "FS_WRITE";
        case FileOpenMode::FS_APPEND: return "FS_APPEND";
        default: return "FS_UNKNOWN";
    }
}

std::ostream& operator<<(std::ostream& out, FileOpenMode mode) {
    return out << FileOpenModeName(mode);
}

}  // namespace talvo
