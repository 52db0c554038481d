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

enum class Root : int32_t {
    None = 0,  // the path string is itself a complete operating-system path
    Default = 1,
    AppRoot = 2,
    Resources = 3,
    Documents = 4,
    AppData = 5,
    Cache = 6,
    Temporary = 7,
    WorkerFs = 8,
};
inline constexpr int32_t kRootCount = 9;

// "NONE" .. "WORKERFS"; nullptr for an id outside 0 to 8.
const char* RootName(Root root);

class Path {
public:
    Path() = default;
    explicit Path(Root root) : root_(root) {}
    Path(Root root, std::string_view path);
    Path(Root root, const char* path) : Path(root, std::string_view(path != nullptr ? path : "")) {}
    Path(Root root, const std::string& path) : Path(root, std::string_view(path)) {}

    Root GetRoot() const { return root_; }
    void SetRoot(Root root) { root_ = root; }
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
    Root root_ = Root::None;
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
