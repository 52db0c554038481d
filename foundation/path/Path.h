#pragma once
// A file location: a root id, standing for one of the file system's standard folders, and a
// path string relative to it, always in normal form ('/' separators, no repeated separators
// except the two that open a network name, no trailing separator except a lone "/").
// Only the file system turns a Path into an operating-system path.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace talvo {

enum Root : int32_t {
    ROOT_NONE = 0,  // the path string is itself a complete operating-system path
    ROOT_DEFAULT = 1,
    ROOT_APPROOT = 2,
    ROOT_RESOURCES = 3,
    ROOT_DOCUMENTS = 4,
    ROOT_APPDATA = 5,
    ROOT_CACHE = 6,
    ROOT_TEMPORARY = 7,
    ROOT_WORKERFS = 8,
};
inline constexpr int32_t kRootCount = 9;

// "NONE" .. "WORKERFS"; nullptr for an id outside 0 to 8.
const char* RootName(int32_t root);

class Path {
public:
    Path() = default;
    explicit Path(int32_t root) : root_(root) {}
    Path(int32_t root, std::string_view path);
    Path(int32_t root, const char* path) : Path(root, std::string_view(path != nullptr ? path : "")) {}
    Path(int32_t root, const std::string& path) : Path(root, std::string_view(path)) {}

    int32_t GetRoot() const { return root_; }
    void SetRoot(int32_t root) { root_ = root; }
    const std::string& GetString() const { return path_; }
    bool IsEmpty() const { return path_.empty(); }

    // Appends a relative part with one '/' between (the part is normalised on its own first).
    void Append(std::string_view part);
    Path GetParent() const;
    void RemoveFileName();
    std::string GetFileName() const;
    std::string GetStem() const;
    std::string GetExtension() const;
    void RemoveExtension();
    void ReplaceExtension(std::string_view ext);
    // The path string with the platform's separator (on this platform: unchanged).
    std::string ToNativeString() const;

    bool operator==(const Path& other) const { return root_ == other.root_ && path_ == other.path_; }
    bool operator!=(const Path& other) const { return !(*this == other); }
    bool operator<(const Path& other) const;

    // FNV-1a of the root's four little-endian bytes, XOR the FNV-1a of the string shifted left by one.
    static uint32_t ComputeHash(const Path& path);
    struct Hash {
        std::size_t operator()(const Path& path) const { return ComputeHash(path); }
    };

    // The normal form of a path string.
    static std::string Normalize(std::string_view s);

private:
    int32_t root_ = ROOT_NONE;
    std::string path_;
};

// "$RESOURCES/fonts/a.ttf"; "$NONE" for an empty path under no root.
std::ostream& operator<<(std::ostream& out, const Path& path);

// Helpers on native path strings.
// The root-name prefix: a drive ("C:"), a network name ("//server"), a single leading separator, or empty.
std::string RootName(std::string_view nativePath);
// A relative path in normal form that stays below the folder it is appended to: not empty, no root
// name (absolute, drive or network) and no ".." step.
bool StaysUnderRoot(std::string_view normalPath);
bool IsSeparator(char c);
char NativeSeparator();

}  // namespace talvo
