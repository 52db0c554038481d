// Sounds, path sounds, editor path sounds and the playback length intent in the document XML:
// where each occurs decides its form (the path sound lists are later fields, so their records
// are always extended), and what is read keeps its defaults where the XML is silent.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "document/generated/Model.h"
#include "document/tests/Fragment.h"
#include "document/tinyzdom2/DeepEqual.h"
#include "document/tinyzdom2/SumInitializer.h"

namespace talvo::tinyzdom2 {
namespace {

using testing::DomText;
using testing::ReadFragment;
using testing::WriteFragment;

// A default sound has no field marked present, so it writes as an empty element; setting
// mediaLength marks only that field, which then appears wrapped in its typed value element
// `<int>`.
TEST(SoundCodecTest, SoundWritesOnlyItsPresentFields) {
    sound s;
    EXPECT_EQ(WriteFragment(s), DomText("<sound/>"));
    s.SetMediaLength(5);
    EXPECT_EQ(WriteFragment(s), DomText(R"(<sound><mediaLength><int value="5"/></mediaLength></sound>)"));
}

// A step's own sound is a base field and plain; its path sounds are a later field, extended.
const char kStepWithSounds[] = R"(
    <flyToOverview>
      <sound><sound>
        <audioType><string value="audio/mpeg"/></audioType>
        <mediaLength><int value="-1"/></mediaLength>
      </sound></sound>
      <xFields><xField name="pathSounds"><xArray>
        <xRecord type="pathSound">
          <xField name="offlineAssetId"><xNothing/></xField>
          <xField name="onlineAssetId"><xJust><xString value="a1"/></xJust></xField>
          <xField name="loop"><xBool value="true"/></xField>
          <xField name="pathLength"><xInt value="2147483647"/></xField>
        </xRecord>
        <xRecord type="pathSound"><xField name="mediaLength"><xInt value="-2147483648"/></xField></xRecord>
      </xArray></xField></xFields>
    </flyToOverview>)";

// The step is built in code, written and compared with kStepWithSounds, then the same text is read
// back and compared deeply. So the one text checks both directions: the step's own sound in plain
// field form, and the path sounds as xRecords under xFields.
TEST(SoundCodecTest, PathStepSoundsTakeTheFormOfTheirField) {
    auto step = std::make_unique<FlyToOverview>();
    sound own;
    own.SetAudioType(std::string("audio/mpeg"));
    own.SetMediaLength(-1);
    step->SetSound(std::move(own));
    pathSound& first = step->MutablePathSounds().emplace_back();
    // Setting nullopt still marks the field present, so it writes as `<xNothing/>` instead of
    // being left out.
    first.SetOfflineAssetId(std::nullopt);
    first.SetOnlineAssetId(std::string("a1"));
    first.SetLoop(true);
    // The int32 extremes, here the maximum and in the second record the minimum, must pass through
    // writer and reader unchanged.
    first.SetPathLength(std::numeric_limits<int32_t>::max());
    // The second sound sets only mediaLength, so its record carries exactly one xField.
    step->MutablePathSounds().emplace_back().SetMediaLength(std::numeric_limits<int32_t>::min());
    // Held through the base-class pointer, so the writer must choose the flyToOverview element
    // from the object's dynamic type.
    UniquePtr<PathStep> value = std::move(step);
    EXPECT_EQ(WriteFragment(value), DomText(kStepWithSounds));

    UniquePtr<PathStep> back;
    // The target starts empty; the reader creates the concrete step named by the element.
    DeserializeResult result = ReadFragment(kStepWithSounds, back);
    ASSERT_FALSE(result.Failed()) << result.Message();
    // FirstDifference returns an empty string when the two match. Both sides are cast to
    // FlyToOverview so that fields beyond PathStep are compared too.
    EXPECT_EQ(DeepComparer::FirstDifference(static_cast<const FlyToOverview&>(*value),
                                            static_cast<const FlyToOverview&>(*back)),
              "");
    // That record names only mediaLength. pathLength therefore keeps its default 1 without being
    // present, and loop stays false.
    const pathSound& silent = back->GetPathSounds()[1];
    EXPECT_EQ(silent.GetPathLength(), 1);
    EXPECT_FALSE(silent.IsPathLengthPresent());
    EXPECT_FALSE(silent.GetLoop());
}

const char kEditorStep[] = R"(
    <flyToOverviewEp><xFields><xField name="pathSounds"><xArray>
      <xRecord type="editorPathSound">
        <xField name="loop"><xBool value="false"/></xField>
        <xField name="playbackLengthUserIntent"><xConstructor name="nextPathStep" type="playbackLengthUserIntent"/></xField>
      </xRecord>
      <xRecord type="editorPathSound"/>
    </xArray></xField></xFields></flyToOverviewEp>)";

// Both sounds sit in the later pathSounds field, so they are extended records. The first names its
// intent by xConstructor, and the second is an empty record.
TEST(SoundCodecTest, EditorPathSoundsKeepTheirIntent) {
    UniquePtr<EditorPathStep> step;
    DeserializeResult result = ReadFragment(kEditorStep, step);
    ASSERT_FALSE(result.Failed()) << result.Message();
    const std::vector<editorPathSound>& sounds = step->GetPathSounds();
    ASSERT_EQ(sounds.size(), 2u);
    // The intent is held by pointer and identified by its kind.
    EXPECT_EQ(sounds[0].GetPlaybackLengthUserIntent()->GetKind(), NextPathStep::kKind);
    EXPECT_TRUE(sounds[0].IsPlaybackLengthUserIntentPresent());
    // Without the field the sound keeps the intent its constructor gave it, and does not write it.
    EXPECT_EQ(sounds[1].GetPlaybackLengthUserIntent()->GetKind(), BackgroundSound::kKind);
    EXPECT_FALSE(sounds[1].IsPlaybackLengthUserIntentPresent());
    // Writing back reproduces the input exactly, so the present flags from the read decide what is
    // written. loop="false" returns because it was present, and the second record stays empty.
    EXPECT_EQ(WriteFragment(step), DomText(kEditorStep));
}

// One row of the table below: the intent element to read, the form it is read in, and the expected
// message, unknown-item flag and resulting kind.
struct IntentCase {
    const char* element;  // the value of the intent field
    bool extended;        // read inside an extended record
    const char* message;  // empty: reads
    bool unknownItem;
    int32_t kind;  // of the value afterwards
};

// The same intent element is read either in a bare editorPathSound, which accepts a plain element
// or an xConstructor, or inside an extended record, which accepts only an xConstructor. Kind 3 is
// the kind Create gives an unknown tag in the next test. BackgroundSound is the intent a sound
// keeps when its own is rejected.
TEST(SoundCodecTest, IntentReadingFollowsTheFormInForce) {
    const IntentCase kCases[] = {
        {"<nextZoom/>", false, "", false, NextZoom::kKind},
        {R"(<xConstructor name="nextZoom" type="playbackLengthUserIntent"/>)", false, "", false, NextZoom::kKind},
        {R"(<xConstructor name="backgroundSound" type="playbackLengthUserIntent"/>)", true, "", false,
         BackgroundSound::kKind},
        {"<nextZoom/>", true, "xConstructor is required", false, BackgroundSound::kKind},
        {R"(<xConstructor name="nextZoom" type="PlaybackLengthUserIntent"/>)", false,
         "invalid xConstructor type: PlaybackLengthUserIntent - expected: playbackLengthUserIntent", false,
         BackgroundSound::kKind},
        {R"(<xConstructor name="nextZoom"/>)", false, "missing type in xConstructor", false, BackgroundSound::kKind},
        {R"(<xConstructor type="playbackLengthUserIntent"/>)", false, "missing name in xConstructor", false,
         BackgroundSound::kKind},
        {"<untilEnd/>", false, "unknown constructor requires xConstructor tag: untilEnd", true, 3},
        {R"(<xConstructor name="untilEnd" type="playbackLengthUserIntent"/>)", true, "unknown constructor: untilEnd",
         true, 3},
        {R"(<nextZoom><loop><bool value="true"/></loop></nextZoom>)", false, "unknown field: loop", true,
         NextZoom::kKind},
    };
    for (const IntentCase& c : kCases) {
        // The plain field wrapper; only the non-extended branch uses it.
        const std::string field = std::string("<playbackLengthUserIntent>") + c.element + "</playbackLengthUserIntent>";
        const editorPathSound* read = nullptr;
        DeserializeResult result;
        // Both targets are declared outside the branches so that `read` still points at live
        // storage when it is checked below.
        editorPathSound plain;
        UniquePtr<EditorPathStep> step;
        if (c.extended) {
            const std::string xField =
                std::string(R"(<xField name="playbackLengthUserIntent">)") + c.element + "</xField>";
            // An extended editor path sound occurs only inside an editor step's pathSounds list,
            // so a whole step is read.
            result = ReadFragment(R"(<flyToOverviewEp><xFields><xField name="pathSounds"><xArray>)"
                                  R"(<xRecord type="editorPathSound">)" +
                                      xField + "</xRecord></xArray></xField></xFields></flyToOverviewEp>",
                                  step);
            // A failed item is dropped from its list; look at the value only when it was kept.
            read = step && !step->GetPathSounds().empty() ? &step->GetPathSounds()[0] : nullptr;
        } else {
            // The plain form is a bare record whose intent field uses the plain element name.
            result = ReadFragment("<editorPathSound>" + field + "</editorPathSound>", plain);
            read = &plain;
        }
        EXPECT_EQ(result.Message(), c.message) << c.element;
        // A read must fail exactly when a message is expected. An empty message means its first
        // character is the terminator.
        EXPECT_EQ(result.Failed(), *c.message != '\0') << c.element;
        EXPECT_EQ(result.HasUnknownItems(), c.unknownItem) << c.element;
        // Plain reads are checked even after a failure. The record then shows either the untouched
        // default, or the value read when only a nested field was unknown, as with nextZoom
        // carrying loop. Extended rows are checked only on success, because a failing item is
        // dropped.
        if (read != nullptr && (!c.extended || !result.Failed())) {
            EXPECT_EQ(read->GetPlaybackLengthUserIntent()->GetKind(), c.kind) << c.element;
        }
    }
}

// Create maps a tag to its intent, and CreatePlaybackLengthUserIntentByIndex maps an index. Index
// 2 gives NextZoom, while 3 and -1 give nullptr.
TEST(SoundCodecTest, IntentValuesAndTheirDefaults) {
    EXPECT_EQ(PlaybackLengthUserIntent::Create("nextZoom")->GetKind(), NextZoom::kKind);
    UniquePtr<PlaybackLengthUserIntent> unknown = PlaybackLengthUserIntent::Create("untilEnd");
    ASSERT_EQ(unknown->GetKind(), 3);
    // The cast holds because the ASSERT above ends the test unless the kind is 3. The object keeps
    // its unknown tag for writing.
    EXPECT_STREQ(static_cast<UnknownPlaybackLengthUserIntent&>(*unknown).GetTag(), "untilEnd");
    EXPECT_EQ(CreatePlaybackLengthUserIntentByIndex(2)->GetKind(), NextZoom::kKind);
    EXPECT_EQ(CreatePlaybackLengthUserIntentByIndex(3), nullptr);
    EXPECT_EQ(CreatePlaybackLengthUserIntentByIndex(-1), nullptr);

    // A kept unknown intent is always extended, even where everything around it is plain.
    editorPathSound s;
    s.SetPlaybackLengthUserIntent(std::move(unknown));
    // A plain `<untilEnd/>` is refused on reading ("unknown constructor requires xConstructor
    // tag"), so the kept tag is written only in the xConstructor form.
    EXPECT_EQ(WriteFragment(s), DomText(R"(<editorPathSound><playbackLengthUserIntent>
        <xConstructor name="untilEnd" type="playbackLengthUserIntent"/></playbackLengthUserIntent></editorPathSound>)"));

    // Writing an empty intent leaves an empty field element the reader refuses: reported.
    s.SetPlaybackLengthUserIntent(nullptr);
    // The writer collects problems here instead of failing; the empty element is still written.
    std::vector<std::string> problems;
    EXPECT_EQ(WriteFragment(s, &problems), DomText("<editorPathSound><playbackLengthUserIntent/></editorPathSound>"));
    EXPECT_EQ(problems, std::vector<std::string>{"missing value for sum type: playbackLengthUserIntent"});

    // The default walk gives an emptied intent its first variant again, inside an editor step.
    FlyToOverviewEp step;
    // The entry is appended, then its intent is emptied.
    step.MutablePathSounds().emplace_back().SetPlaybackLengthUserIntent(nullptr);
    // The walk reaches the sound inside the step's path sound list and refills its intent.
    SumInitializer().Walk(step);
    ASSERT_NE(step.GetPathSounds()[0].GetPlaybackLengthUserIntent(), nullptr);
    EXPECT_EQ(step.GetPathSounds()[0].GetPlaybackLengthUserIntent()->GetKind(), BackgroundSound::kKind);
}

// A failed read leaves the old background sound whole. A successful read replaces the record
// instead of merging into it. `<nothing/>` empties it but marks it present.
TEST(SoundCodecTest, BackgroundSoundIsReplacedAsAWholeOrKeptOnFailure) {
    talvo root;
    sound old;
    old.SetOnlineAssetId(std::string("old"));
    old.SetMediaLength(7);
    root.SetBackgroundSound(std::move(old));

    // "x" is not an int, so the read fails with the message below before anything is stored.
    DeserializeResult result = ReadFragment(
        R"(<talvo><backgroundSound><sound><mediaLength><int value="x"/></mediaLength></sound></backgroundSound></talvo>)",
        root);
    EXPECT_EQ(result.Message(), "Invalid int value");
    ASSERT_TRUE(root.GetBackgroundSound().has_value());
    EXPECT_EQ(root.GetBackgroundSound()->GetOnlineAssetId(), std::optional<std::string>("old"));

    talvo replaced;
    // The old value carries mediaLength 7, so that a merge would show.
    replaced.MutableBackgroundSound().emplace().SetMediaLength(7);
    ASSERT_FALSE(ReadFragment(R"(<talvo><backgroundSound><sound><audioType><string value="audio/mp4a-latm"/>)"
                              R"(</audioType></sound></backgroundSound></talvo>)",
                              replaced)
                     .Failed());
    EXPECT_EQ(replaced.GetBackgroundSound()->GetMediaLength(), 0);  // not merged into the old value
    // Absent from the new text, mediaLength is not present.
    EXPECT_FALSE(replaced.GetBackgroundSound()->IsMediaLengthPresent());

    // An explicit `<nothing/>` empties the optional.
    ASSERT_FALSE(ReadFragment("<talvo><backgroundSound><nothing/></backgroundSound></talvo>", replaced).Failed());
    EXPECT_FALSE(replaced.GetBackgroundSound().has_value());
    // The present flag tells an explicit Nothing apart from a field that was never given.
    EXPECT_TRUE(replaced.IsBackgroundSoundPresent());
}

}  // namespace
}  // namespace talvo::tinyzdom2
