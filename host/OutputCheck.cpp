#include "host/OutputCheck.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace talvo::host {

namespace {

std::string FolderOf(const std::string& output) {
    const std::filesystem::path folder = std::filesystem::path(output).parent_path();
    return folder.empty() ? std::string(".") : folder.string();
}

// Whether the disk holding `folder` has less room left than a file of `bytes` takes.
bool DiskHasNoRoomFor(const std::string& folder, uint64_t bytes) {
    struct statvfs disk {};
    if (::statvfs(folder.c_str(), &disk) != 0) return false;
    const uint64_t free = static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize;
    return free < bytes;
}

}  // namespace

std::string CheckOutput(const std::string& output) {
    const std::string folder = FolderOf(output);
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        if (errno == ENOENT) {
            return "there is no folder " + folder + " to write " + output + " in; make the folder first or give another name";
        }
        if (errno == ENOTDIR) {
            return "the name " + output + " leads through a file, not a folder; give a name in an existing folder";
        }
        return "the folder " + folder + " cannot be used (" + std::strerror(errno) + "); give a name in another folder";
    }
    if (!S_ISDIR(status.st_mode)) {
        return folder + " is not a folder, so " + output + " cannot be written in it; give a name in an existing folder";
    }
    // The picture is written beside its name and then moved over it: the folder must take new files.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        return "no permission to write in " + folder + " (" + std::strerror(errno) +
               "); give a name in a folder you may write in";
    }
    if (::lstat(output.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) {
        return output + (S_ISDIR(status.st_mode) ? " is a folder" : " is not a regular file") +
               "; give the name of a file for the picture";
    }
    // A link is written through: what it leads to must be a file too.
    if (::stat(output.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        return output + " leads to something that is not a regular file; give the name of a file for the picture";
    }
    return {};
}

std::string WhyOutputWasNotWritten(const std::string& what, const std::string& output, uint64_t pictureBytes) {
    // The folder may have gone or changed while the picture was drawn.
    if (std::string problem = CheckOutput(output); !problem.empty()) return what + " was not written: " + problem;
    if (DiskHasNoRoomFor(FolderOf(output), pictureBytes)) {
        return what + " " + output + " was not written: the disk holding " + FolderOf(output) +
               " is full; free some space or give a name on another disk";
    }
    return what + " " + output + " was not written: the disk refused it; check the disk, or give a name on another one";
}

}  // namespace talvo::host
