/*
 * Tests zip writing, listing, reading and extracting, each in a fresh temporary folder held by the
 * fixture. Sound archives come from ZipWriter, or from the zip command for folder and
 * symbolic-link entries, and those tests are skipped when the command is missing. Hostile archives
 * are made by patching a written archive's bytes or by building records by hand with the
 * little-endian and CRC helpers. Failure tests capture the log, check the returned false and the
 * error text, and use Tree to prove the destination stayed empty.
 */
#include "foundation/fs/Zip.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/fs/FileSystem.h"
#include "foundation/fs/ZipLayout.h"
#include "foundation/log/LogCapture.h"
#include "foundation/testing/TempFolder.h"

namespace talvo {
namespace {

namespace stdfs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Comparable, printable copy of the ZipEntry parts the tests check, so ElementsAre can match
// listings.
struct Listed {
    bool isDirectory;
    std::string path;
    bool operator==(const Listed&) const = default;
};
// gtest finds this PrintTo by argument-dependent lookup and uses it to print mismatched entries.
void PrintTo(const Listed& e, std::ostream* out) { *out << (e.isDirectory ? "dir " : "file ") << e.path; }

// Offsets inside a central-directory record of the zip format.
constexpr size_t kCentralUncompressedSize = 24;
// Position, inside a central-directory record, of the field that holds the entry's local-header
// offset. The local header's fixed part is 30 bytes, before the name.
constexpr size_t kCentralLocalHeaderOffset = 42;
constexpr size_t kLocalHeaderSize = 30;

// Writes value little-endian: 0x01020304 becomes the bytes 04 03 02 01 at at, at + 1, at + 2 and
// at + 3.
void PatchU32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}
uint32_t ReadU32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    // Starts at the highest byte and shifts left, so the first byte ends up least significant.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
    return v;
}

class ZipTest : public ::testing::Test {
protected:
    // Builds a Path with Root::None from the full path of name inside the temporary folder.
    Path At(const std::string& name) const { return Path(Root::None, dir_.File(name)); }

    std::vector<Listed> List(const std::string& archive) const {
        std::vector<ZipEntry> entries;
        // A failed listing counts as a test failure, but the entries read so far are still
        // returned.
        EXPECT_TRUE(ZipReader(At(archive)).ListEntries(entries));
        std::vector<Listed> out;
        for (const ZipEntry& e : entries) out.push_back({e.isDirectory, e.path.GetString()});
        return out;
    }
    // Files below a folder of the temporary folder, relative to it.
    std::vector<std::string> Tree(const std::string& folder) const {
        // A missing folder gives an empty list, so tests can assert that nothing was created.
        // Folders are listed as well as files, and the result is sorted because iteration order is
        // unspecified.
        std::vector<std::string> out;
        if (!stdfs::exists(dir_.File(folder))) return out;
        for (const auto& e : stdfs::recursive_directory_iterator(dir_.File(folder))) {
            out.push_back(stdfs::relative(e.path(), dir_.File(folder)).string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // An archive of one text entry written with `compression`, returned as bytes.
    std::string OneEntryArchive(const std::string& name, const std::string& text, ZipCompression compression) {
        // The archive goes through a fixed file that is deleted afterwards, so later writes and
        // tree checks do not see it.
        ZipWriter writer;
        writer.AddText(text, Path(Root::Default, name));
        EXPECT_TRUE(writer.Write(At("one.zip"), compression));
        std::string bytes = dir_.ReadFile("one.zip");
        stdfs::remove(dir_.File("one.zip"));
        return bytes;
    }
    // Runs the zip command in the temporary folder; false when it is not installed.
    bool Zip(const std::string& arguments) const {
        // command -v exits non-zero when zip is not on the PATH.
        if (std::system("command -v zip >/dev/null 2>&1") != 0) return false;
        // The folder is quoted for the shell; the arguments are passed as written.
        return std::system(("cd '" + dir_.Path() + "' && zip -q " + arguments).c_str()) == 0;
    }

    // Created for each test and deleted with everything in it when the fixture is destroyed.
    test::TempFolder dir_;
};

TEST_F(ZipTest, CreateZipArchiveStoresFilesUnderTheirNames) {
    dir_.WriteFile("in/a.txt", "alpha alpha alpha alpha");
    dir_.WriteFile("other/b.txt", "beta beta beta beta");
    ASSERT_TRUE(CreateZipArchive({At("in/a.txt"), At("other/b.txt")}, At("out.zip")));
    EXPECT_THAT(List("out.zip"), ElementsAre(Listed{false, "a.txt"}, Listed{false, "b.txt"}));
    const std::string raw = dir_.ReadFile("out.zip");
    // The text appears verbatim in the file, which shows the entries were stored as they are.
    EXPECT_THAT(raw, HasSubstr("alpha alpha alpha alpha")) << "stored, not compressed";
    EXPECT_THAT(raw, HasSubstr("beta beta beta beta"));
}

TEST_F(ZipTest, WriterRoundTripsFilesAndTextsWithEveryCompression) {
    // Highly repetitive data, so every compression mode has something to compress.
    const std::string big(5000, 'z');
    dir_.WriteFile("src/big.bin", big);
    for (ZipCompression compression :
         {ZipCompression::Default, ZipCompression::Store, ZipCompression::Fast, ZipCompression::Best}) {
        ZipWriter writer;
        writer.AddText("text one", Path(Root::Default, "texts/one.txt"));
        writer.AddFile(At("src/big.bin"), Path(Root::Default, "data/big.bin"));
        // Naming each archive after the enum's value keeps the four rounds from writing the same
        // file.
        const std::string name = "c" + std::to_string(static_cast<int>(compression)) + ".zip";
        ASSERT_TRUE(writer.Write(At(name), compression));
        EXPECT_THAT(List(name), ElementsAre(Listed{false, "data/big.bin"}, Listed{false, "texts/one.txt"}))
            << "files come before texts";
        ZipReader reader(At(name));
        EXPECT_EQ(reader.ReadEntryAsString({false, Path(Root::Default, "data/big.bin")}), big);
        EXPECT_EQ(reader.ReadEntryAsString({false, Path(Root::Default, "texts/one.txt")}), "text one");
        uint32_t size = 0;
        // ReadEntry returns a buffer and reports its length through size.
        EXPECT_NE(reader.ReadEntry({false, Path(Root::Default, "data/big.bin")}, size), nullptr);
        EXPECT_EQ(size, big.size());
    }
}

TEST_F(ZipTest, WriterFailuresLeaveNoArchive) {
    log::LogCapture capture;
    ZipWriter writer;
    writer.AddText("t", Path(Root::Default, "t.txt"));
    writer.AddFile(At("missing.txt"), Path(Root::Default, "m.txt"));
    // One missing source makes the whole Write fail, including the text entry added before it.
    EXPECT_FALSE(writer.Write(At("w.zip"), ZipCompression::Default));
    EXPECT_TRUE(capture.Contains(log::LogLevel::Error, "source file does not exist: " + dir_.File("missing.txt")));
    EXPECT_FALSE(stdfs::exists(dir_.File("w.zip")));

    dir_.WriteFile("existing.zip", "not ours");
    dir_.WriteFile("a.txt", "a");
    // The target already exists, so CreateArchive refuses and leaves its contents as they were.
    EXPECT_FALSE(FileSystem::Get().CreateArchive({At("a.txt")}, At("existing.zip")));
    EXPECT_TRUE(capture.Contains(log::LogLevel::Error,
                                 "Re-writing or extending already existing archive files is currently not supported. " +
                                     dir_.File("existing.zip") + " already exists"));
    EXPECT_EQ(dir_.ReadFile("existing.zip"), "not ours");
}

TEST_F(ZipTest, FileSystemArchivesAndExtractsThroughRoots) {
    dir_.WriteFile("in/a.txt", "A");
    dir_.WriteFile("in/b.txt", "B");
    ASSERT_TRUE(FileSystem::Get().CreateArchive({At("in/a.txt"), At("in/b.txt")}, At("ab.zip")));
    // Extraction creates the missing folders deep and deep/out.
    ASSERT_TRUE(FileSystem::Get().ExtractArchive(At("ab.zip"), At("deep/out")));
    EXPECT_EQ(dir_.ReadFile("deep/out/a.txt"), "A");
    EXPECT_EQ(dir_.ReadFile("deep/out/b.txt"), "B");

    // A regular file named blocker makes the folder blocker/out impossible to create.
    dir_.WriteFile("blocker", "");
    log::LogCapture capture;
    EXPECT_FALSE(FileSystem::Get().ExtractArchive(At("ab.zip"), At("blocker/out")));
    EXPECT_FALSE(FileSystem::Get().ExtractArchive(At("missing.zip"), At("out2")));
    EXPECT_TRUE(capture.Contains(log::LogLevel::Error, "Error reading zip file " + dir_.File("missing.zip")));
}

TEST_F(ZipTest, FolderEntriesListAndExtract) {
    dir_.WriteFile("docs/a.txt", "doc a");
    stdfs::create_directories(dir_.File("empty"));
    // zip -r writes separate entries for the folders docs and empty, as well as for the file.
    if (!Zip("-r tree.zip docs empty")) GTEST_SKIP() << "the zip command is not installed";
    EXPECT_THAT(List("tree.zip"),
                ElementsAre(Listed{true, "docs"}, Listed{false, "docs/a.txt"}, Listed{true, "empty"}));

    ZipReader reader(At("tree.zip"));
    const ZipEntry docs{true, Path(Root::Default, "docs")};
    // Extracting a folder entry creates only the parent folder of the destination and still
    // reports success.
    EXPECT_TRUE(reader.ExtractEntry(docs, At("out/docs"), false));
    EXPECT_TRUE(stdfs::is_directory(dir_.File("out")));
    EXPECT_FALSE(stdfs::exists(dir_.File("out/docs"))) << "a folder appears as the parent of its files only";

    EXPECT_TRUE(reader.ExtractFolder(docs, At("folder"), true));
    EXPECT_EQ(dir_.ReadFile("folder/docs/a.txt"), "doc a");
    // ExtractFolder fails for empty, a folder entry with no files under it.
    EXPECT_FALSE(reader.ExtractFolder({true, Path(Root::Default, "empty")}, At("folder"), false));

    EXPECT_EQ(reader.ReadEntryAsString({false, Path(Root::Default, "DOCS/A.TXT")}), "doc a") << "names ignore case";
    log::LogCapture capture;
    EXPECT_EQ(ZipReader(At("missing.zip")).ReadEntryAsString(docs), "");
    EXPECT_TRUE(capture.Messages().empty()) << "a folder entry is refused before the archive is opened";
    // A name that matches nothing in the archive fails with an error that names it.
    EXPECT_FALSE(reader.ExtractEntry({false, Path(Root::Default, "docs/b.txt")}, At("x/b.txt"), false));
    EXPECT_TRUE(capture.Contains(log::LogLevel::Error, "File docs/b.txt can not be found in archive"));
}

TEST_F(ZipTest, ExtractAllWritesEveryEntryEitherWay) {
    ZipWriter writer;
    writer.AddText("1", Path(Root::Default, "one.txt"));
    writer.AddText("2", Path(Root::Default, "sub/dir/two.txt"));
    ASSERT_TRUE(writer.Write(At("all.zip"), ZipCompression::Default));
    // Both extraction paths must leave the same files and nothing more, such as temporary files.
    for (bool viaMemory : {false, true}) {
        const std::string out = viaMemory ? "mem" : "direct";
        EXPECT_TRUE(ExtractZipArchive(At("all.zip"), At(out), viaMemory));
        EXPECT_EQ(dir_.ReadFile(out + "/one.txt"), "1");
        EXPECT_EQ(dir_.ReadFile(out + "/sub/dir/two.txt"), "2");
        EXPECT_THAT(Tree(out), ElementsAre("one.txt", "sub", "sub/dir", "sub/dir/two.txt")) << "no leftovers";
    }

    // A writer with no entries still produces an archive that lists as empty and extracts without
    // error.
    ASSERT_TRUE(ZipWriter().Write(At("empty.zip"), ZipCompression::Default));
    EXPECT_THAT(List("empty.zip"), IsEmpty());
    EXPECT_TRUE(ExtractZipArchive(At("empty.zip"), At("e"), false));

    dir_.WriteFile("plain.zip", "just text");
    log::LogCapture capture;
    EXPECT_FALSE(ExtractZipArchive(At("plain.zip"), At("p"), false));
    // A file that is not a zip gives exactly one error, naming the archive.
    EXPECT_EQ(capture.Messages(log::LogLevel::Error), std::vector<std::string>{"Error reading zip file " + dir_.File("plain.zip")});
}

TEST_F(ZipTest, ExtractionIntoAnUnwritablePlaceFails) {
    ZipWriter writer;
    writer.AddText("data", Path(Root::Default, "a.txt"));
    ASSERT_TRUE(writer.Write(At("a.zip"), ZipCompression::Default));
    const ZipEntry entry{false, Path(Root::Default, "a.txt")};
    // The first destination has a regular file where a parent folder is needed; the second is
    // already taken by a folder named like the entry.
    dir_.WriteFile("file", "");
    stdfs::create_directories(dir_.File("taken/a.txt"));
    log::LogCapture capture;
    for (bool viaMemory : {true, false}) {
        EXPECT_FALSE(ZipReader(At("a.zip")).ExtractEntry(entry, At("file/sub/a.txt"), viaMemory));
        EXPECT_FALSE(ZipReader(At("a.zip")).ExtractEntry(entry, At("taken/a.txt"), viaMemory));
    }
    EXPECT_TRUE(capture.Contains(log::LogLevel::Error, "Error creating folder: $NONE" + dir_.File("file/sub")));
    EXPECT_TRUE(capture.Contains(log::LogLevel::Error, "Error extracting file a.txt to " + dir_.File("taken/a.txt")));
    // The existing folder is neither removed nor replaced by the failed extraction.
    EXPECT_TRUE(stdfs::is_directory(dir_.File("taken/a.txt")));
}

TEST_F(ZipTest, EntriesThatWouldLeaveTheFolderAreRefused) {
    const std::string outside = dir_.File("outside/evil.txt");
    // Names that climb out with .., an absolute path, and a path with a drive letter.
    for (const std::string& name :
         {std::string("../evil.txt"), std::string("a/../../evil.txt"), outside, std::string("C:/evil.txt")}) {
        for (bool viaMemory : {false, true}) {
            // Removes the archive of the previous round before a new one is written under the same
            // name.
            stdfs::remove_all(dir_.File("hostile.zip"));
            ZipWriter writer;
            writer.AddText("harmless", Path(Root::Default, "first.txt"));
            writer.AddText("evil", Path(Root::Default, name));
            ASSERT_TRUE(writer.Write(At("hostile.zip"), ZipCompression::Default));
            log::LogCapture capture;
            // The hostile entry comes second, so the empty tree below shows the whole archive is
            // checked before the first entry is written.
            EXPECT_FALSE(ExtractZipArchive(At("hostile.zip"), At("dest/inner"), viaMemory)) << name;
            EXPECT_TRUE(capture.Contains(log::LogLevel::Error, "would leave the destination folder")) << name;
            EXPECT_THAT(Tree("dest"), IsEmpty()) << name << ": nothing is written, not even the harmless entry";
            EXPECT_FALSE(stdfs::exists(dir_.File("evil.txt")));
            EXPECT_FALSE(stdfs::exists(outside));
        }
    }
}

TEST_F(ZipTest, SymbolicLinkEntriesAreRefused) {
    dir_.WriteFile("target/secret.txt", "secret");
    dir_.WriteFile("plain.txt", "plain");
    stdfs::create_directory_symlink(dir_.File("target"), dir_.File("link"));
    // zip -y stores the link itself instead of the folder it points to.
    if (!Zip("-y links.zip plain.txt link")) GTEST_SKIP() << "the zip command is not installed";
    log::LogCapture capture;
    for (bool viaMemory : {false, true}) {
        EXPECT_FALSE(ExtractZipArchive(At("links.zip"), At("out"), viaMemory));
        // Extracting the link entry on its own is refused as well, in both modes.
        EXPECT_FALSE(ZipReader(At("links.zip")).ExtractEntry({false, Path(Root::Default, "link")}, At("one/link"), viaMemory));
    }
    EXPECT_TRUE(capture.Contains(log::LogLevel::Error, "is a symbolic link"));
    EXPECT_THAT(Tree("out"), IsEmpty());
    EXPECT_FALSE(stdfs::exists(dir_.File("one/link")));
}

TEST_F(ZipTest, DeclaredSizesThatLieFailCleanly) {
    // Each case rewrites the uncompressed size in the central directory only. 1 << 30 = 1073741824
    // and 0xfffffff0 = 4294967280 are refused with a message naming them. 100 and 20000 just
    // disagree with the 10000 bytes actually held, and fail during extraction.
    struct Case {
        const char* what;
        ZipCompression compression;
        uint32_t declared;
        const char* message;
    } cases[] = {
        {"stored entry claiming 1 GiB", ZipCompression::Store, 1u << 30, "declares 1073741824 bytes"},
        {"deflated entry claiming 4 GiB", ZipCompression::Best, 0xfffffff0u, "declares 4294967280 bytes"},
        {"deflated entry claiming less than it holds", ZipCompression::Best, 100, "Error extracting file"},
        {"deflated entry claiming more than it holds", ZipCompression::Best, 20000, "Error extracting file"},
    };
    const std::string content(10000, 'a');
    for (const Case& c : cases) {
        std::string bytes = OneEntryArchive("a.txt", content, c.compression);
        // The archive has one entry, so the first central-directory signature starts its record.
        const size_t central = bytes.find("PK\x01\x02");
        ASSERT_NE(central, std::string::npos);
        PatchU32(bytes, central + kCentralUncompressedSize, c.declared);
        dir_.WriteFile("lie.zip", bytes);
        for (bool viaMemory : {false, true}) {
            log::LogCapture capture;
            EXPECT_FALSE(ExtractZipArchive(At("lie.zip"), At("out"), viaMemory)) << c.what;
            EXPECT_TRUE(capture.Contains(log::LogLevel::Error, c.message)) << c.what;
            EXPECT_THAT(Tree("out"), IsEmpty()) << c.what << ": no partial file";
        }
        uint32_t size = 0;
        log::LogCapture capture;
        // Reading into memory fails too and returns null.
        EXPECT_EQ(ZipReader(At("lie.zip")).ReadEntry({false, Path(Root::Default, "a.txt")}, size), nullptr) << c.what;
    }
}

// Bitwise CRC-32 as used by zip: the register starts as all ones, takes in each byte at its low
// end and is inverted at the end.
uint32_t Crc32(const std::string& bytes) {
    uint32_t crc = 0xffffffffu;
    for (unsigned char b : bytes) {
        crc ^= b;
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is XORed in only then, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Appends the low 16 bits of v, low byte first.
void AppendU16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}
void AppendU32(std::string& out, uint32_t v) {
    // Low half first, which keeps the whole 32-bit value little-endian.
    AppendU16(out, v & 0xffff);
    AppendU16(out, v >> 16);
}

// A stored archive whose `count` entries all point at the one copy of `data` at its start; with
// `padded`, each has a local header of its own whose extra field reaches over the others to that
// copy, and the file is long enough to hold every entry's bytes apart.
std::string OverlappingArchive(const std::string& data, int count, bool padded = false) {
    // Each padded local header is 30 fixed bytes plus a 2-byte name, so with nine entries dataAt
    // is 9 * 32 = 288. When the extra length is written, out.size() is the header's start plus 28,
    // so the length is dataAt minus start minus 32. That gives 256 for the first header at 0 and 0
    // for the last at 256, so each extra field covers the headers after it.
    if (padded) {
        std::string out;
        std::vector<uint32_t> offsets;
        const size_t header = 30 + 2;
        const size_t dataAt = static_cast<size_t>(count) * header;
        for (int i = 0; i < count; ++i) {
            offsets.push_back(static_cast<uint32_t>(out.size()));
            out += "PK\x03\x04";
            AppendU16(out, 10);
            AppendU16(out, 0);
            AppendU16(out, 0);
            AppendU32(out, 0);
            AppendU32(out, Crc32(data));
            AppendU32(out, static_cast<uint32_t>(data.size()));
            AppendU32(out, static_cast<uint32_t>(data.size()));
            AppendU16(out, 2);
            AppendU16(out, static_cast<uint32_t>(dataAt - out.size() - 4));  // extra: up to the shared data
            // i % 10 keeps the name two bytes long, matching the declared name length.
            out += "e" + std::to_string(i % 10);
        }
        out += data;
        // Padding, so that the entries' compressed bytes together fit the file.
        out += std::string(data.size() * static_cast<size_t>(count), '\0');
        const size_t central = out.size();
        for (int i = 0; i < count; ++i) {
            out += "PK\x01\x02";
            AppendU16(out, 20);
            AppendU16(out, 10);
            AppendU16(out, 0);
            AppendU16(out, 0);
            AppendU32(out, 0);
            AppendU32(out, Crc32(data));
            AppendU32(out, static_cast<uint32_t>(data.size()));
            AppendU32(out, static_cast<uint32_t>(data.size()));
            AppendU16(out, 2);
            AppendU32(out, 0);
            AppendU32(out, 0);
            AppendU32(out, 0);
            // Each central record points at its own local header, not all at offset 0 as in the
            // unpadded layout.
            AppendU32(out, offsets[static_cast<size_t>(i)]);
            out += "e" + std::to_string(i % 10);
        }
        const size_t centralSize = out.size() - central;
        // End record: disk numbers, entry counts on this disk and in total, directory size and
        // offset, and an empty comment.
        out += "PK\x05\x06";
        AppendU32(out, 0);
        AppendU16(out, static_cast<uint32_t>(count));
        AppendU16(out, static_cast<uint32_t>(count));
        AppendU32(out, static_cast<uint32_t>(centralSize));
        AppendU32(out, static_cast<uint32_t>(central));
        AppendU16(out, 0);
        return out;
    }
    // A single local header named e0 at offset 0, followed directly by the data that every central
    // record will claim.
    std::string out = "PK\x03\x04";
    AppendU16(out, 10);  // version needed
    AppendU16(out, 0);   // flags
    AppendU16(out, 0);   // stored
    AppendU32(out, 0);   // time and date
    AppendU32(out, Crc32(data));
    AppendU32(out, static_cast<uint32_t>(data.size()));
    AppendU32(out, static_cast<uint32_t>(data.size()));
    AppendU16(out, 2);  // name length
    AppendU16(out, 0);  // extra length
    out += "e0" + data;
    const size_t central = out.size();
    for (int i = 0; i < count; ++i) {
        out += "PK\x01\x02";
        AppendU16(out, 20);  // made by
        AppendU16(out, 10);
        AppendU16(out, 0);
        AppendU16(out, 0);
        AppendU32(out, 0);
        AppendU32(out, Crc32(data));
        AppendU32(out, static_cast<uint32_t>(data.size()));
        AppendU32(out, static_cast<uint32_t>(data.size()));
        AppendU16(out, 2);
        AppendU32(out, 0);  // extra and comment lengths
        AppendU32(out, 0);  // disk number and internal attributes
        AppendU32(out, 0);  // external attributes
        AppendU32(out, 0);  // local header offset
        out += "e" + std::to_string(i);
    }
    const size_t centralSize = out.size() - central;
    out += "PK\x05\x06";
    AppendU32(out, 0);
    AppendU16(out, static_cast<uint32_t>(count));
    AppendU16(out, static_cast<uint32_t>(count));
    AppendU32(out, static_cast<uint32_t>(centralSize));
    AppendU32(out, static_cast<uint32_t>(central));
    AppendU16(out, 0);
    return out;
}

TEST_F(ZipTest, EntriesSharingTheirBytesAreRefused) {
    // Ten entries of 4000 bytes from a file of about 4.5 KB: each alone is plausible.
    dir_.WriteFile("one.zip", OverlappingArchive(std::string(4000, 'z'), 1));
    EXPECT_TRUE(ExtractZipArchive(At("one.zip"), At("one"), false)) << "the hand-made archive is sound";
    // With nine entries the file is 4032 + 9 * 48 + 22 = 4486 bytes, yet the entries claim 9 *
    // 4000 = 36000 bytes between them.
    dir_.WriteFile("bomb.zip", OverlappingArchive(std::string(4000, 'z'), 9));
    for (bool viaMemory : {false, true}) {
        log::LogCapture capture;
        EXPECT_FALSE(ExtractZipArchive(At("bomb.zip"), At("out"), viaMemory));
        EXPECT_TRUE(capture.Contains(log::LogLevel::Error, "CheckArchive: entries of "));
        EXPECT_THAT(Tree("out"), IsEmpty());
    }
    uint32_t size = 0;
    // Reading a single entry of the same archive is refused as well.
    EXPECT_EQ(ZipReader(At("bomb.zip")).ReadEntry({false, Path(Root::Default, "e3")}, size), nullptr);

    // Headers apart and the file padded to hold every entry: the shared bytes still show.
    dir_.WriteFile("padded-one.zip", OverlappingArchive(std::string(4000, 'z'), 1, true));
    EXPECT_TRUE(ExtractZipArchive(At("padded-one.zip"), At("padded-one"), false)) << "the padded layout is sound";
    // This file is longer than 36000 bytes, so the summed sizes fit it and only the shared byte
    // range sets the entries apart from sound ones.
    dir_.WriteFile("padded.zip", OverlappingArchive(std::string(4000, 'z'), 9, true));
    log::LogCapture capture;
    EXPECT_FALSE(ExtractZipArchive(At("padded.zip"), At("padded"), false));
    EXPECT_TRUE(capture.Contains(log::LogLevel::Error, "CheckArchive: entries of "));
    EXPECT_THAT(Tree("padded"), IsEmpty());
    EXPECT_EQ(ZipReader(At("padded.zip")).ReadEntry({false, Path(Root::Default, "e3")}, size), nullptr);
}

TEST_F(ZipTest, DirectorySizesAreCheckedBeforeAnythingIsRead) {
    // An end record that claims a 4 GB directory, with the zip64 marks but no zip64 record.
    std::string bytes = "PK\x05\x06";
    AppendU32(bytes, 0);
    AppendU16(bytes, 0xffff);
    AppendU16(bytes, 0xffff);
    AppendU32(bytes, 0xffffffff);
    AppendU32(bytes, 0);
    AppendU16(bytes, 0);
    dir_.WriteFile("huge.zip", bytes);
    std::unique_ptr<File> file = FileSystem::Get().OpenFile(At("huge.zip"), FileOpenMode::FS_READ);
    ASSERT_NE(file, nullptr);
    std::vector<uint64_t> offsets;
    // Must return false for this 22-byte file rather than trust the directory size it claims.
    EXPECT_FALSE(ReadZipHeaderOffsets(*file, bytes.size(), 0xffff, offsets));
}

TEST_F(ZipTest, AnArchiveThatIsNoRegularFileIsRefusedWithoutWaiting) {
    // A named pipe: opening or reading it blocks until a writer appears, so both calls must refuse
    // it without reading.
    ASSERT_EQ(::mkfifo(dir_.File("pipe.zip").c_str(), 0600), 0);
    log::LogCapture capture;
    EXPECT_FALSE(ExtractZipArchive(At("pipe.zip"), At("out"), false));
    std::vector<ZipEntry> entries;
    EXPECT_FALSE(ZipReader(At("pipe.zip")).ListEntries(entries));
    EXPECT_TRUE(capture.Contains(log::LogLevel::Error, "Error reading zip file " + dir_.File("pipe.zip")));
}

TEST_F(ZipTest, LookupPrefersTheExactNameAndRefusesAmbiguousCaseMatches) {
    ZipWriter writer;
    // A.txt and a.txt differ only in case. So do C.txt and c.TXT, and neither equals c.txt, the
    // name asked for later.
    writer.AddText("upper", Path(Root::Default, "A.txt"));
    writer.AddText("lower", Path(Root::Default, "a.txt"));
    writer.AddText("only", Path(Root::Default, "b.txt"));
    writer.AddText("first", Path(Root::Default, "C.txt"));
    writer.AddText("second", Path(Root::Default, "c.TXT"));
    ASSERT_TRUE(writer.Write(At("case.zip"), ZipCompression::Store));
    const ZipReader reader(At("case.zip"));
    EXPECT_EQ(reader.ReadEntryAsString({false, Path(Root::Default, "a.txt")}), "lower");
    EXPECT_EQ(reader.ReadEntryAsString({false, Path(Root::Default, "A.txt")}), "upper");
    EXPECT_EQ(reader.ReadEntryAsString({false, Path(Root::Default, "B.TXT")}), "only") << "the one case-blind match";
    log::LogCapture capture;
    // With no exact match and two case-blind ones, the lookup refuses and reports the count.
    EXPECT_EQ(reader.ReadEntryAsString({false, Path(Root::Default, "c.txt")}), "");
    EXPECT_TRUE(capture.Contains(log::LogLevel::Error, "File c.txt matches 2 entries of the archive"));
}

TEST_F(ZipTest, DamagedArchivesFailWithAClearError) {
    std::string bytes = OneEntryArchive("a.txt", std::string(3000, 'q'), ZipCompression::Store);
    // Reads the local header's start from the entry's central record.
    const size_t local = ReadU32(bytes, bytes.find("PK\x01\x02") + kCentralLocalHeaderOffset);
    std::string flipped = bytes;
    // XOR with 0x55 changes the byte, so the stored CRC no longer matches while the sizes stay
    // right.
    flipped[local + kLocalHeaderSize + 5 + 100] ^= 0x55;  // inside the stored data, after the name "a.txt"
    dir_.WriteFile("crc.zip", flipped);
    // Half of the file keeps the start of the data but loses the central directory and end record
    // at the tail.
    dir_.WriteFile("cut.zip", bytes.substr(0, bytes.size() / 2));

    log::LogCapture capture;
    EXPECT_FALSE(ExtractZipArchive(At("crc.zip"), At("out"), false));
    EXPECT_TRUE(capture.Contains(log::LogLevel::Error, "Error extracting file a.txt to " + dir_.File("out/a.txt")));
    EXPECT_EQ(ZipReader(At("crc.zip")).ReadEntryAsString({false, Path(Root::Default, "a.txt")}), "");
    EXPECT_THAT(Tree("out"), IsEmpty());

    // Clear drops earlier messages so that the exact-list check below sees only those from
    // cut.zip.
    capture.Clear();
    EXPECT_FALSE(ExtractZipArchive(At("cut.zip"), At("out"), true));
    EXPECT_EQ(capture.Messages(log::LogLevel::Error), std::vector<std::string>{"Error reading zip file " + dir_.File("cut.zip")});
}

}  // namespace
}  // namespace talvo
