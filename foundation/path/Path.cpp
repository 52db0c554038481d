/*
 * Implements Path's normal form and its string operations, plus helpers on native path strings.
 * PrefixLength decides which leading separators Normalize leaves as written, so a network name
 * keeps its two opening slashes while later runs of separators collapse to one. The name,
 * extension and parent operations all search the normalized string for its last '/' or '.'.
 */
#include "foundation/path/Path.h"

#include <algorithm>
#include <cstring>

namespace talvo {
namespace {

// Indexed by the Root value, so the order must follow the enum; RootName bounds-checks the index
// against kRootCount.
constexpr const char* kRootNames[] = {"NONE",    "DEFAULT", "APPROOT",   "RESOURCES", "DOCUMENTS",
                                      "APPDATA", "CACHE",   "TEMPORARY", "WORKERFS"};

// Length of the root-name prefix; 0 when there is none.
std::size_t PrefixLength(std::string_view s) {
    const std::size_t n = s.size();
    if (n == 0) return 0;
    if (IsSeparator(s[0])) {
        // A lone leading separator, or three in a row, gives 1; exactly two followed by a name
        // give the length up to the next separator. For example, "//srv/a" gives 5 and "///a"
        // gives 1.
        if (n <= 2 || s[1] != s[0] || IsSeparator(s[2])) return 1;
        for (std::size_t i = 3; i < n; ++i) {
            if (IsSeparator(s[i])) return i;
        }
        return n;
    }
    // Any first character followed by ':' counts as a two-character drive prefix.
    if (n >= 2 && s[1] == ':') return 2;
    return 0;
}

// 32-bit FNV-1a with its standard offset basis and prime.
uint32_t Fnv1a(const unsigned char* bytes, std::size_t n) {
    uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < n; ++i) {
        h ^= bytes[i];
        h *= 16777619u;
    }
    return h;
}

}  // namespace

const char* RootName(Root root) {
    const auto index = static_cast<int32_t>(root);
    return index >= 0 && index < kRootCount ? kRootNames[index] : nullptr;
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

char NativeSeparator() {
    return '/';  // native paths on this platform keep '/'
}

std::string RootName(std::string_view nativePath) {
    return std::string(nativePath.substr(0, PrefixLength(nativePath)));
}

bool StaysUnderRoot(std::string_view normalPath) {
    // Empty paths and any path with a root name, including a leading '/', are refused.
    if (normalPath.empty() || PrefixLength(normalPath) != 0) return false;
    std::size_t start = 0;
    // Splits on '/' and rejects a component that is exactly "..", so "a/../b" fails while "..a"
    // passes.
    while (start <= normalPath.size()) {
        std::size_t end = normalPath.find('/', start);
        if (end == std::string_view::npos) end = normalPath.size();
        if (normalPath.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

// After the loop, trailing separators are trimmed but never into the prefix, so "/" stays "/"
// while "a\\\\b//" becomes "a/b".
std::string Path::Normalize(std::string_view s) {
    const std::size_t p = PrefixLength(s);
    // Input stops at the first NUL byte, so "a\0b" normalizes to "a".
    const std::size_t end = std::min(s.size(), static_cast<std::size_t>(std::find(s.begin(), s.end(), '\0') - s.begin()));
    std::string out;
    out.reserve(end);
    for (std::size_t i = 0; i < end; ++i) {
        if (!IsSeparator(s[i])) {
            out.push_back(s[i]);
            continue;
        }
        out.push_back('/');
        // Runs of separators collapse only from the end of the prefix on; inside a network prefix
        // each one is kept, so "//srv//x" gives "//srv/x".
        if (p == 0 || i + 1 >= p) {
            while (i + 1 < end && IsSeparator(s[i + 1])) ++i;
        }
    }
    while (out.size() > p && out.back() == '/') out.pop_back();
    return out;
}

Path::Path(Root root, std::string_view path) : root_(root), path_(Normalize(path)) {}

void Path::Append(std::string_view part) {
    std::string normal = Normalize(part);
    // An empty part, or one starting with NUL, leaves the path unchanged.
    if (normal.empty()) return;
    // No extra '/' is added after a path that already ends in one, such as the lone "/".
    if (!path_.empty() && path_.back() != '/') path_.push_back('/');
    path_ += normal;
}

Path Path::GetParent() const {
    std::size_t slash = path_.rfind('/');
    // A single component's parent is the empty path under the same root: "a" gives "", while "a/b"
    // gives "a".
    if (slash == std::string::npos) return Path(root_);
    return Path(root_, std::string_view(path_).substr(0, slash));
}

void Path::RemoveFileName() {
    std::size_t slash = path_.rfind('/');
    // Without a '/', the whole string is the file name and the path becomes empty.
    path_.resize(slash == std::string::npos ? 0 : slash);
}

std::string Path::GetFileName() const {
    std::size_t slash = path_.rfind('/');
    return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

std::string Path::GetStem() const {
    std::size_t slash = path_.rfind('/');
    std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::string name = path_.substr(nameStart);
    std::size_t dot = path_.rfind('.');
    // The dot must lie inside the file name and after its first character, so "dir.d/file" gives
    // "file" and ".bashrc" stays ".bashrc".
    if (dot != std::string::npos && dot > nameStart) name.resize(dot - nameStart);
    return name;
}

std::string Path::GetExtension() const {
    std::size_t dot = path_.rfind('.');
    // A '.' followed later by a '/' belongs to a folder, so "a.d/f" has no extension.
    if (dot == std::string::npos || path_.find('/', dot) != std::string::npos) return std::string();
    return path_.substr(dot + 1);
}

void Path::RemoveExtension() {
    std::size_t dot = path_.rfind('.');
    if (dot == std::string::npos || path_.find('/', dot) != std::string::npos) return;
    path_.resize(dot);
}

void Path::ReplaceExtension(std::string_view ext) {
    RemoveExtension();
    // Leading dots are stripped, the extension stops at any separator and trailing dots are
    // trimmed, so ".png" and "png" both turn "x.txt" into "x.png". An empty or dots-only extension
    // just removes the old one.
    std::size_t start = ext.find_first_not_of('.');
    if (start == std::string_view::npos) return;
    ext = ext.substr(start);
    ext = ext.substr(0, ext.find_first_of("/\\"));
    if (ext.empty()) return;
    path_.push_back('.');
    path_.append(ext);
    while (!path_.empty() && path_.back() == '.') path_.pop_back();
}

std::string Path::ToNativeString() const {
    std::string out = path_;
    // Skipped while NativeSeparator returns '/'.
    if (NativeSeparator() != '/') std::replace(out.begin(), out.end(), '/', NativeSeparator());
    return out;
}

bool Path::operator<(const Path& other) const {
    // Orders by root id first, then by the path's bytes.
    if (root_ != other.root_) return root_ < other.root_;
    return path_ < other.path_;  // std::string compares as unsigned bytes
}

uint32_t Path::ComputeHash(const Path& path) {
    const auto root = static_cast<uint32_t>(path.root_);
    // The root's bytes are taken low byte first, so the hash does not depend on the machine's byte
    // order.
    const unsigned char rootBytes[4] = {static_cast<unsigned char>(root), static_cast<unsigned char>(root >> 8),
                                        static_cast<unsigned char>(root >> 16), static_cast<unsigned char>(root >> 24)};
    const uint32_t h1 = Fnv1a(rootBytes, 4);
    const uint32_t h2 = Fnv1a(reinterpret_cast<const unsigned char*>(path.path_.data()), path.path_.size());
    return h1 ^ (h2 << 1);
}

std::ostream& operator<<(std::ostream& out, const Path& path) {
    out << '$';
    // A root id outside the name table writes only "$".
    if (const char* name = RootName(path.GetRoot())) out << name;
    const std::string& s = path.GetString();
    // A '/' is added only before a relative string, so "/x" under NONE prints "$NONE/x" and an
    // empty path prints just the root.
    if (!s.empty() && s[0] != '/') out << '/';
    return out << s;
}

}  // namespace talvo
