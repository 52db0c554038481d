/*
 * Checks the flag operators that TALVO_ENUM_FLAGS adds to a one-byte enum. Its top bit is used, so
 * complement and the raw-bit helpers must stay within uint8_t.
 */
#include "foundation/base/EnumFlags.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace talvo {
namespace {

// C is 1 << 7 = 0x80, so A | C gives 0x81.
enum class Bits : uint8_t { None = 0, A = 1 << 0, B = 1 << 1, C = 1 << 7 };
TALVO_ENUM_FLAGS(Bits)

TEST(EnumFlags, OperatorsKeepTheUnderlyingBitsAndHasFlagNeedsEveryBit) {
    Bits set = Bits::A | Bits::C;
    EXPECT_EQ(ToBits(set), 0x81);
    EXPECT_TRUE(HasFlag(set, Bits::A));
    EXPECT_FALSE(HasFlag(set, Bits::B));
    EXPECT_FALSE(HasFlag(set, Bits::A | Bits::B)) << "every bit of the flag must be set";
    EXPECT_TRUE(HasAnyFlag(set, Bits::A | Bits::B));
    EXPECT_FALSE(HasFlag(set, Bits::None)) << "the empty set is never a flag that is set";

    set &= ~Bits::A;  // ~ of a one-byte set stays within its byte
    EXPECT_EQ(set, Bits::C);
    set |= Bits::B;
    set ^= Bits::C;
    EXPECT_EQ(set, Bits::B);
    // 0x82 splits into B (0x02) and C (0x80).
    EXPECT_EQ(FromBits<Bits>(0x82), Bits::B | Bits::C);
}

}  // namespace
}  // namespace talvo
