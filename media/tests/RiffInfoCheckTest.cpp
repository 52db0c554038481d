/*
 * Builds small RIFF files byte by byte and checks FindOversizedRiffInfo, which reads a file
 * through a callback and returns a message that is empty when nothing is wrong. Each case states
 * whether an INFO entry's claimed size should get the file refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "media/RiffInfoCheck.h"

namespace talvo::media {
namespace {

// The value's bytes in host order, which matches RIFF's little-endian layout on little-endian
// machines.
std::string U32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// An odd body gets one zero pad byte, because RIFF chunks are word aligned: ISFT with "talvo"
// takes 8 + 5 + 1 bytes.
std::string Chunk(const std::string& id, const std::string& body) {
    return id + U32(static_cast<uint32_t>(body.size())) + body + (body.size() % 2 != 0 ? std::string(1, '\0') : "");
}

// A chunk whose header claims `claimed` bytes whatever follows it.
std::string Claiming(const std::string& id, uint32_t claimed, const std::string& body) { return id + U32(claimed) + body; }

// The RIFF size counts the four-byte form type plus the chunks.
std::string Riff(const std::string& form, const std::string& chunks) {
    return "RIFF" + U32(static_cast<uint32_t>(4 + chunks.size())) + form + chunks;
}

const std::string kFormat = Chunk("fmt ", std::string(16, '\x01'));
const std::string kData = Chunk("data", std::string(64, '\x10'));

// The reader refuses any read that starts before the file or runs past its end, so the check meets
// the same limit a real file would set.
std::string Check(const std::string& file) {
    return FindOversizedRiffInfo(
        [&](int64_t offset, uint8_t* out, int64_t size) {
            if (offset < 0 || offset + size > static_cast<int64_t>(file.size())) return false;
            std::memcpy(out, file.data() + offset, static_cast<size_t>(size));
            return true;
        },
        static_cast<int64_t>(file.size()));
}

TEST(RiffInfoCheckTest, FindsInfoEntriesThatClaimMoreThanTheFileHolds) {
    const std::string fine = Chunk("LIST", "INFO" + Chunk("ISFT", "talvo") + Chunk("INAM", "a tone"));
    // The list claims 654 MB, its entry 539 MB: the reader would allocate the entry before
    // finding the file ends.
    const std::string huge = Claiming("LIST", 0x2700001a, "INFO" + Claiming("ICMT", 0x202a2a2a, "words"));
    // Claims 3000 bytes in a 146-byte file, an overrun the check still accepts.
    const std::string cut = Claiming("LIST", 4000, "INFO" + Claiming("ICMT", 3000, "the file ends here"));
    const struct {
        const char* name;
        std::string file;
        bool refused;
    } cases[] = {
        {"a WAV with a fitting INFO list", Riff("WAVE", kFormat + fine + kData), false},
        {"a WAV with a huge INFO entry", Riff("WAVE", kFormat + huge), true},
        {"a huge INFO entry after the data", Riff("WAVE", kFormat + kData + huge), true},
        {"a cut entry within the slack", Riff("WAVE", kFormat + kData + cut), false},
        {"an AVI's INFO list inside its header list", Riff("AVI ", Chunk("LIST", "hdrl" + Chunk("avih", "x")) + huge), true},
        {"an AVI's INFO list after its frames",
         Riff("AVI ", Chunk("LIST", "movi" + Chunk("00dc", std::string(100, 'v'))) + huge), true},
        {"a huge entry in a list that is no INFO list", Riff("WAVE", kFormat + Claiming("LIST", 0x2700001a, "adtl")), false},
        {"no RIFF file", "ID3" + huge, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(!Check(c.file).empty(), c.refused) << c.name;
    }
    // huge follows the 12-byte RIFF header, the 24-byte fmt chunk, and an 8-byte LIST header plus
    // INFO, so its entry starts at byte 48. The file is 12 + 24 + 12 + 8 + 5 = 61 bytes, and
    // 0x202a2a2a is 539634218.
    EXPECT_EQ(Check(Riff("WAVE", kFormat + huge)), "an INFO entry at byte 48 claims 539634218 bytes, where the file holds 61");
}

}  // namespace
}  // namespace talvo::media
