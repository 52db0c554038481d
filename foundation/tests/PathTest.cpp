/*
 * Tests Path, a string tagged with a Root. It covers normalising on construction, appending,
 * parents and file-name parts, replacing extensions, ordering, hashing, printing and the
 * native-path helpers. Most cases are tables run in a loop, with the input streamed into the
 * failure message so that a failing row names itself.
 */
#include "foundation/path/Path.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <unordered_map>

namespace talvo {
namespace {

// Streams the path through operator<< so TextForm can check the printed form.
std::string Text(const Path& p) {
    std::ostringstream out;
    out << p;
    return out.str();
}

TEST(Path, NormalForm) {
    struct Case {
        std::string in;
        const char* want;
    } cases[] = {
        {"C:\\data\\\\x\\", "C:/data/x"},
        {"C:\\", "C:"},
        {"\\\\server\\share\\", "//server/share"},
        {"///a", "/a"},
        {"/", "/"},
        {"//", "/"},
        {"a/./b/../c", "a/./b/../c"},
        {std::string("ab\0cd", 5), "ab"},
        {"a//b///c/", "a/b/c"},
        {"", ""},
        {"Mixed\\Case/Name.TXT", "Mixed/Case/Name.TXT"},
    };
    // The table shows the rules. Backslashes become slashes, runs of separators shrink to one
    // except for the leading pair of the UNC case, and a trailing separator is dropped unless it
    // is the whole path. Dot segments stay, text after an embedded NUL is cut off, and case is
    // kept.
    for (const Case& c : cases) EXPECT_EQ(Path(Root::None, std::string_view(c.in)).GetString(), c.want) << c.in;
}

TEST(Path, AppendAndParent) {
    Path a(Root::Documents, "a");
    Path same = a;
    same.Append("");
    EXPECT_EQ(same, a);

    Path empty(Root::Documents);
    empty.Append("b");
    EXPECT_EQ(empty.GetString(), "b");

    Path ab = a;
    ab.Append("b\\");
    EXPECT_EQ(ab.GetString(), "a/b");

    Path abs = a;
    abs.Append("/b");
    // A leading separator on the appended part is kept, so the join gives a double slash instead
    // of replacing the path.
    EXPECT_EQ(abs.GetString(), "a//b");

    EXPECT_EQ(Path(Root::Cache, "a").GetParent(), Path(Root::Cache));
    EXPECT_EQ(Path(Root::Cache, "/a").GetParent(), Path(Root::Cache));
    // The parent of a UNC share is its server part.
    EXPECT_EQ(Path(Root::None, "\\\\server\\share").GetParent().GetString(), "//server");
    EXPECT_EQ(Path(Root::Cache, "x/y/z").GetParent(), Path(Root::Cache, "x/y"));

    Path f(Root::Cache, "x/y.png");
    f.RemoveFileName();
    EXPECT_EQ(f.GetString(), "x");
    Path g(Root::Cache, "y.png");
    g.RemoveFileName();
    // Removing the only component leaves an empty path.
    EXPECT_TRUE(g.IsEmpty());
}

TEST(Path, NameParts) {
    struct Case {
        const char* path;
        const char* file;
        const char* stem;
        const char* ext;
        const char* withoutExt;
    } cases[] = {
        {"dir.d/file", "file", "file", "", "dir.d/file"},
        {"archive.tar.gz", "archive.tar.gz", "archive.tar", "gz", "archive.tar"},
        {".hidden", ".hidden", ".hidden", "hidden", ""},
        {"a/b/img.jpg", "img.jpg", "img", "jpg", "a/b/img"},
        {"noext", "noext", "noext", "", "noext"},
    };
    for (const Case& c : cases) {
        Path p(Root::None, c.path);
        EXPECT_EQ(p.GetFileName(), c.file) << c.path;
        EXPECT_EQ(p.GetStem(), c.stem) << c.path;
        // For ".hidden", the extension is everything after the last dot even when it starts the
        // name, while the stem keeps the whole name, so RemoveExtension empties the path.
        EXPECT_EQ(p.GetExtension(), c.ext) << c.path;
        p.RemoveExtension();
        EXPECT_EQ(p.GetString(), c.withoutExt) << c.path;
    }
}

TEST(Path, ReplaceExtension) {
    struct Case {
        const char* ext;
        const char* want;
    } cases[] = {{"..png", "img.png"}, {"", "img"}, {"...", "img"}, {"png.", "img.png"},
                 {"png", "img.png"}, {"a/b", "img.a"}, {"x\\y", "img.x"}};
    // ReplaceExtension strips leading and trailing dots from the new extension and cuts it at the
    // first separator of either kind; "" and "..." remove the extension.
    for (const Case& c : cases) {
        Path p(Root::None, "img.jpg");
        p.ReplaceExtension(c.ext);
        EXPECT_EQ(p.GetString(), c.want) << c.ext;
    }
}

TEST(Path, OrderEqualityAndHash) {
    Path a(Root::Resources, "x"), b(Root::Documents, "x");
    EXPECT_NE(a, b);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(Path(Root::Cache, "ab") < Path(Root::Cache, "abc"));
    EXPECT_TRUE(Path(Root::Cache, "a") < Path(Root::Cache, "\xe9"));  // unsigned bytes
    // Hashing works on the normalised form, so a trailing separator does not change the hash.
    EXPECT_EQ(Path::ComputeHash(Path(Root::Resources, "x")), Path::ComputeHash(Path(Root::Resources, "x\\")));
    EXPECT_NE(Path::ComputeHash(a), Path::ComputeHash(b));

    // FNV-1a(00 00 00 00) = 0x4b95f515; FNV-1a("") = 2166136261 = 0x811c9dc5.
    EXPECT_EQ(Path::ComputeHash(Path(Root::None)), 0x4b95f515u ^ (0x811c9dc5u << 1));
    // FNV-1a("a") = 0xe40c292c
    EXPECT_EQ(Path::ComputeHash(Path(Root::None, "a")), 0x4b95f515u ^ (0xe40c292cu << 1));

    std::unordered_map<Path, int, Path::Hash> map;
    map[a] = 1;
    map[b] = 2;
    EXPECT_EQ(map.at(Path(Root::Resources, "x")), 1);
}

TEST(Path, TextForm) {
    EXPECT_EQ(Text(Path(Root::Resources, "fonts/a.ttf")), "$RESOURCES/fonts/a.ttf");
    EXPECT_EQ(Text(Path(Root::None)), "$NONE");
    EXPECT_EQ(Text(Path(Root::None, "/tmp/x")), "$NONE/tmp/x");
    // A Root value with no name prints as a bare $.
    EXPECT_EQ(Text(Path(static_cast<Root>(42), "x")), "$/x");
}

TEST(Path, NativeHelpers) {
    EXPECT_EQ(RootName("C:\\x"), "C:");
    // RootName keeps native backslashes, unlike Path.
    EXPECT_EQ(RootName("\\\\srv\\share"), "\\\\srv");
    EXPECT_EQ(RootName("/usr/lib"), "/");
    EXPECT_EQ(RootName("rel/x"), "");
    EXPECT_TRUE(IsSeparator('\\'));
    EXPECT_TRUE(IsSeparator('/'));
    EXPECT_FALSE(IsSeparator(':'));
    EXPECT_EQ(Path(Root::None, "a\\b").ToNativeString(), "a/b");
}

}  // namespace
}  // namespace talvo
