/*
 * Checks that ParagraphFormat's setters keep the indent level in line with the alignment and the
 * list kind. It also checks that a Paragraph reports underlined text and compares by format, and
 * that SharedPtr destroys its value only when the last holder lets go. The format cases are table
 * driven: each case copies its start format, applies its change, and compares the result with the
 * expected format.
 */
#include "text/content/Paragraph.h"

#include <gtest/gtest.h>

#include "text/content/SharedPtr.h"
#include "text/tests/StyleFixtures.h"

namespace talvo {
namespace {

using Align = ParagraphAlignment;

// Formats are written as {alignment, indent level, list kind}. In the cases, list kind 1 never
// leaves the level below 1, a centred or right bullet is held at 1, and centred or right text
// without a list is held at 0.
struct FormatCase {
    const char* name;
    ParagraphFormat start;
    // A plain function pointer, so each case's change must be a lambda without captures.
    void (*change)(ParagraphFormat&);
    ParagraphFormat expected;
};

TEST(ParagraphFormatTest, SettersNormaliseTheIndentLevel) {
    const FormatCase cases[] = {
        {"bullet on", {Align::Left, 0, 0}, [](ParagraphFormat& f) { f.SetListKind(1); }, {Align::Left, 1, 1}},
        {"bullet on and off", {Align::Left, 0, 0},
         [](ParagraphFormat& f) {
             // Turning the bullet off again expects the level the bullet raised to drop back to 0.
             f.SetListKind(1);
             f.SetListKind(0);
         },
         {Align::Left, 0, 0}},
        {"centered bullet", {Align::Center, 3, 0}, [](ParagraphFormat& f) { f.SetListKind(1); }, {Align::Center, 1, 1}},
        {"centered bullet then left", {Align::Center, 3, 0},
         [](ParagraphFormat& f) {
             f.SetListKind(1);
             f.SetAlignment(Align::Left);
         },
         {Align::Left, 1, 1}},
        {"negative level", {Align::Left, 2, 0}, [](ParagraphFormat& f) { f.SetIndentLevel(-2); }, {Align::Left, 0, 0}},
        {"bullet at level 0", {Align::Left, 2, 1}, [](ParagraphFormat& f) { f.SetIndentLevel(0); },
         {Align::Left, 1, 1}},
        {"right bullet indented", {Align::Right, 0, 1}, [](ParagraphFormat& f) { f.ChangeIndentLevel(3); },
         {Align::Right, 1, 1}},
        {"justify indents", {Align::Justify, 1, 0}, [](ParagraphFormat& f) { f.ChangeIndentLevel(2); },
         {Align::Justify, 3, 0}},
        {"other list kind", {Align::Left, 2, 0}, [](ParagraphFormat& f) { f.SetListKind(2); }, {Align::Left, 2, 2}},
        {"right aligned drops the indent", {Align::Left, 4, 0},
         [](ParagraphFormat& f) { f.SetAlignment(Align::Right); },
         {Align::Right, 0, 0}},
        {"no overflow", {Align::Left, 2147483647, 0}, [](ParagraphFormat& f) { f.ChangeIndentLevel(5); },
         {Align::Left, 2147483647, 0}},
    };
    // Each case works on a copy, so the table stays untouched; a failure names the case and prints
    // the level reached.
    for (const FormatCase& c : cases) {
        ParagraphFormat format = c.start;
        c.change(format);
        EXPECT_EQ(format, c.expected) << c.name << ": level " << format.indentLevel;
    }
    // The constructor and SetFormat store levels unchanged.
    const ParagraphFormat centered(Align::Center, 5, 0);
    EXPECT_EQ(centered.indentLevel, 5);
    // Normalising 5 for a centred format without a list gives 0, so only the setters apply the
    // rule, not the constructor.
    EXPECT_EQ(centered.NormalizeIndentLevel(5), 0);
    Paragraph paragraph(ParagraphFormat(), EmptyCharacterStyle);
    paragraph.SetFormat(centered);
    EXPECT_EQ(paragraph.GetIndentLevel(), 5);
}

// Underlined text comes only from the styles: coloured text does not count, and one inserted
// character with a URL style is enough.
TEST(ParagraphTest, UnderlinedTextAndEquality) {
    const ParagraphFormat format;
    EXPECT_FALSE(Paragraph(format, EmptyCharacterStyle).HasUnderlinedText());
    CharacterStyleContainer link;
    link.SetUrl(true);
    Paragraph paragraph("ab", format, test::Colored(test::kRed));
    EXPECT_FALSE(paragraph.HasUnderlinedText());
    paragraph.InsertText(1, U"x", link);
    EXPECT_EQ(paragraph.GetText(), U"axb");
    EXPECT_TRUE(paragraph.HasUnderlinedText());
    EXPECT_EQ(paragraph.ToString(), "Paragraph text: axb");

    // Only the indent level differs between a and b, yet they compare unequal; a default
    // ParagraphFormat equals left alignment with level and list kind 0.
    const Paragraph a("same", ParagraphFormat(Align::Left, 0, 0), EmptyCharacterStyle);
    const Paragraph b("same", ParagraphFormat(Align::Left, 1, 0), EmptyCharacterStyle);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, Paragraph("same", ParagraphFormat(), EmptyCharacterStyle));
}

TEST(SharedPtrTest, TheLastHolderDestroysTheValue) {
    struct Probe {
        explicit Probe(int& destroyed) : destroyed(destroyed) {}
        ~Probe() { ++destroyed; }
        int& destroyed;
    };
    int destroyed = 0;
    SharedPtr<Probe> first = MakeShared<Probe>(destroyed);
    // A SharedPtr to const shares the count of the SharedPtr it is built from.
    SharedPtr<const Probe> copy = first;
    EXPECT_EQ(copy.GetRefCount(), 2);
    first.Reset();
    EXPECT_FALSE(first);
    EXPECT_EQ(copy.GetRefCount(), 1);
    EXPECT_EQ(destroyed, 0);
    SharedPtr<const Probe> moved = std::move(copy);
    EXPECT_FALSE(copy);
    // Replacing the last holder with an empty pointer destroys the value exactly once.
    moved = SharedPtr<const Probe>();
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
}  // namespace talvo
