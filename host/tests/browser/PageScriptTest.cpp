/*
 * Checks the exact script texts the pages are sent, that any file path stays one quoted string
 * argument, that audio page addresses carry a path that decodes back unchanged, and which
 * addresses may be opened.
 */
#include <gtest/gtest.h>

#include "host/browser/PageAddresses.h"
#include "host/browser/PageScript.h"

namespace talvo::host {
namespace {

TEST(PageScriptTest, CommandsHaveTheirExactTexts) {
    // Volume is written with six decimals and no semicolon, while seek, load and reload end with
    // one.
    EXPECT_EQ(VolumeCommand(0.5f), "volume(0.500000)");
    EXPECT_EQ(VolumeCommand(0.0f), "volume(0.000000)");
    EXPECT_EQ(SeekCommand(-5), "seekTo(-5);");
    EXPECT_EQ(SeekCommand(1500), "seekTo(1500);");
    EXPECT_EQ(LoopingCommand(true), "looping(true)");
    EXPECT_EQ(LoopingCommand(false), "looping(false)");
    // Backslashes in a path become forward slashes inside the load command.
    EXPECT_EQ(LoadCommand("C:\\media\\a b.mp3"), "load('C:/media/a b.mp3');");
    EXPECT_EQ(ReloadCommand("p"), "reload('p');");
}

// A path is data: whatever it holds, it stays one string argument of the command.
TEST(PageScriptTest, PathsCannotLeaveTheirStringLiteral) {
    const struct {
        const char* path;
        const char* command;
    } cases[] = {
        {"/m/it's.mp3", "load('/m/it\\'s.mp3');"},
        {"/m/a');alert(1);//.mp3", "load('/m/a\\');alert(1);//.mp3');"},
        {"/m/a\nb\r.mp3", "load('/m/a\\nb\\r.mp3');"},
        {"/m/\x01x", "load('/m/\\u0001x');"},
        {"/m/\xe2\x80\xa8x", "load('/m/\\u2028x');"},
        {"/m/caf\xc3\xa9.mp3", "load('/m/caf\xc3\xa9.mp3');"},
    };
    for (const auto& c : cases) EXPECT_EQ(LoadCommand(c.path), c.command) << c.path;
    // A backslash is a folder separator for the pages, never an escape.
    EXPECT_EQ(ScriptStringLiteral("a\\'b"), "'a\\\\\\'b'");
}

TEST(PageScriptTest, AudioAddressCarriesTheWholePathEncoded) {
    // The colon, slashes and blank are percent-encoded with lower-case hex.
    EXPECT_EQ(AudioPageAddress("C:\\media\\a b.mp3"), "file:///audio.html?path=C%3a%2fmedia%2fa%20b.mp3");
    // Each path survives the round trip, including the empty path and ones holding &, #, ? and %.
    for (const std::string path : {"/m/a b&c=d#e?f%20+.mp3", "/m/plain.mp3", ""}) {
        EXPECT_EQ(PathOfAudioPageAddress(AudioPageAddress(path)), path);
    }
    // The address of another page yields the empty path.
    EXPECT_EQ(PathOfAudioPageAddress("file:///video.html?path=x"), "");
}

TEST(PageScriptTest, OnlyWebAddressesOpen) {
    // Only http and https with a host open, whatever the scheme's case; a scheme without "//" or
    // with nothing after it does not.
    const struct {
        const char* address;
        bool opens;
    } cases[] = {
        {"https://example.com/a", true}, {"HTTP://example.com", true},   {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},  {"mailto:a@b.c", false},        {"smb://host/share", false},
        {"http:example.com", false},     {"https://", false},            {"", false},
        {"relative/page.html", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsOpenableAddress(c.address), c.opens) << c.address;
}

}  // namespace
}  // namespace talvo::host
