/*
 * Drives a Viewer end to end on an 800 by 450 view. It covers opening documents from memory and
 * from files, the metric spans and loading-status changes an open produces, failed opens that must
 * leave nothing loaded, the cache folder made from each document id, and whether a mipmap service
 * client is created. The fixture points the file system's cache at a temporary folder, initialises
 * the viewer with default settings and replaces the presentation's navigation factory with one
 * that builds a FakeNavigationSystem and records how many were made and for which type. Tests open
 * documents through Open and advance time with RunFrames. TearDown closes the viewer before it
 * resets the file system.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "viewer/assets/paths/AssetPathGenerator.h"
#include "foundation/fs/FileSystem.h"
#include "foundation/log/LogCapture.h"
#include "foundation/testing/TempFolder.h"
#include "viewer/app/Viewer.h"
#include "viewer/tests/FakeNavigationSystem.h"
#include "viewer/tests/NoMediaAssets.h"
#include "viewer/tests/RecordingMetrics.h"
#include "viewer/tests/SceneDocuments.h"
#include "viewer/tests/FixtureServices.h"
#include "viewer/tests/ViewFixture.h"

namespace talvo::viewer {
namespace {

using namespace testing;


// A kesto document of two rectangles with a path over both, as document text.
std::string TwoStepXml(int32_t type = tz::TalvoType::kKesto) {
    tz::talvo root = NewRoot(type);
    AddRect(root, "a", 100, 50);
    // The second rectangle gets its own size and transform, so the two path steps target different
    // objects.
    AddRect(root, "b", 40, 40, tz::Transform2D{300, 0, 1, 0});
    // One fly-to step per rectangle gives the path the two steps that the first test counts.
    root.MutablePath().push_back(FlyTo("a"));
    root.MutablePath().push_back(FlyTo("b"));
    return Document(std::move(root)).ToXml();
}

class ViewerTest : public ::testing::Test {
protected:
    // The file system is initialised with the temporary cache folder before Init, because the
    // viewer's cache path is rooted at Root::Cache.
    void SetUp() override {
        FoundationInitParams folders;
        folders.cache_folder = temp.Path();
        FileSystem::Get().Init(folders);
        viewer.Init(Rect2i(0, 0, 800, 450), ViewerSettings{}, Path(Root::Cache, "talvo-viewer"), Path(Root::Resources),
                    nullptr,
                    FixtureServices(fixture));
        // The factory is installed after Init and before any open, so every presentation built in
        // these tests uses the fake navigation, with no interaction object.
        viewer.GetPresentation().SetNavigationFactory([this](int32_t type, const NavigationContext& context) {
            // navigationsMade and lastType let a test see that a navigation was built and for
            // which document type.
            ++navigationsMade;
            lastType = type;
            return PresentationNavigation{
                .navigation = std::make_unique<FakeNavigationSystem>(context.scene, context.path, &context.logger),
                .interaction = nullptr};
        });
    }
    // Close runs before the file system returns to empty parameters, so the viewer is shut down
    // while the temporary cache is still configured.
    void TearDown() override {
        viewer.Close();
        FileSystem::Get().Init(FoundationInitParams{});
    }

    // Each open gets a new AssetPathGenerator with both of its paths in the temporary folder. The
    // default id doc1 is the one that names the document's cache folder.
    ViewerOpenResult Open(const std::string& xml, const std::string& oid = "doc1") {
        return viewer.OpenFromMemory(xml, oid, mediaAssets, 0,
                                     std::make_unique<AssetPathGenerator>(Path(Root::None, temp.Path()),
                                                                          Path(Root::None, temp.Path())));
    }
    // Times start at 1.0 and step by a sixtieth, e.g. 1.0, 1.0167 and 1.0333 for three frames, so
    // each update sees a later time than the one before.
    void RunFrames(int count) {
        for (int i = 0; i < count; ++i) viewer.Update(1.0 + i / 60.0);
    }

    // Members are destroyed in reverse order, so viewer goes before temp and the temporary folder
    // outlives it.
    test::TempFolder temp;
    ViewFixture fixture;
    NoMediaAssets mediaAssets;
    Viewer viewer;
    int navigationsMade = 0;
    int32_t lastType = -1;
};

// metrics and capture are created before the open, so they record the parse and build spans and
// every status line in the log.
TEST_F(ViewerTest, OpeningSendsTheParseAndBuildSpansThenTheStatusRunsToLoaded) {
    RecordingMetrics metrics;
    log::LogCapture capture;
    ASSERT_EQ(Open(TwoStepXml()), ViewerOpenResult::Opened);
    EXPECT_EQ(lastType, tz::TalvoType::kKesto);
    ASSERT_NE(viewer.GetNavigationSystem(), nullptr);
    EXPECT_EQ(viewer.GetPresentation().GetPathSteps().size(), 2u);
    EXPECT_FLOAT_EQ(viewer.GetLoadingProgress(), 1.0f) << "nothing to download";
    EXPECT_EQ(metrics.Sequence(),
              (std::vector<std::string>{"loading_status:document_load_zdom", "loading_status:document_load"}));
    const RecordedMetric& parse = metrics.events[0];
    const RecordedMetric& build = metrics.events[1];
    // These three checks put the spans in time order, with parsing ending no later than building
    // starts.
    EXPECT_LE(parse.Get<double>("chrono_start"), parse.Get<double>("chrono_end"));
    EXPECT_LE(parse.Get<double>("chrono_end"), build.Get<double>("chrono_start"));
    EXPECT_LE(build.Get<double>("chrono_start"), build.Get<double>("chrono_end"));

    std::vector<LoadingStatus> seen;
    // The observer is connected only after the open, so seen misses the earlier loading-assets
    // status, which the log capture, running since before the open, still shows.
    viewer.GetLoadingStatusSignal().Connect(
        MakeObserver<LoadingStatus>([&seen](const LoadingStatus& s) { seen.push_back(s); }), false);
    // With all media local, three frames are enough to move from processing assets to loaded.
    RunFrames(3);
    EXPECT_EQ(viewer.GetLoadingStatus(), LoadingStatus::Loaded);
    EXPECT_EQ(seen, (std::vector<LoadingStatus>{LoadingStatus::ProcessingAssets, LoadingStatus::Loaded}));
    EXPECT_EQ(metrics.events.size(), 2u) << "all media local: no download span and no download stats";
    std::vector<std::string> statusLines;
    // rfind starting at position 0 tests for a prefix, so only Info lines that begin with the
    // status text are kept.
    for (const std::string& line : capture.Messages(log::LogLevel::Info)) {
        if (line.rfind("Loading status:", 0) == 0) statusLines.push_back(line);
    }
    EXPECT_EQ(statusLines, (std::vector<std::string>{"Loading status: loading assets",
                                                     "Loading status: processing assets", "Loading status: loaded"}));
}

TEST_F(ViewerTest, DocumentsThatDoNotOpenReturnTheirCodeAndLeaveNothingLoaded) {
    // A canvas object of a kind from a later version of the format.
    std::string unknownElement = TwoStepXml();
    // The new element goes just inside the first <array> after <zObjects>. Seven is the length of
    // "<array>", so the unknown constructor becomes the first entry in that list.
    const size_t objects = unknownElement.find("<array>", unknownElement.find("<zObjects>"));
    ASSERT_NE(objects, std::string::npos) << unknownElement;
    unknownElement.insert(objects + 7, R"(<xConstructor name="zHologram" type="zObject"/>)");
    // The document reader counts an element of an unknown kind as a failed read, so such a document
    // comes back as not readable (the viewer's "unknown element" answer is for a reader that reports
    // it apart).
    struct Case {
        const char* name;
        std::string xml;
        const char* line;
    };
    const Case cases[] = {
        {"not XML", "<talvo", "Talvo open failed: XML could not be loaded by ZDOM: XML_ERROR"},
        {"unknown element", unknownElement, "Talvo open failed: XML could not be loaded by ZDOM: unknown constructor: zHologram"},
    };
    // Each case opens a good document first, so the checks below show that the failed open dropped
    // it, not that nothing was loaded to begin with.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Open(TwoStepXml()), ViewerOpenResult::Opened);
        // The recorders start after the good open, so they see only the failed one.
        RecordingMetrics metrics;
        log::LogCapture capture;
        EXPECT_EQ(Open(c.xml), ViewerOpenResult::NotDocumentXml);
        EXPECT_TRUE(metrics.events.empty()) << "no parse span for a document that did not open";
        EXPECT_EQ(viewer.GetNavigationSystem(), nullptr) << "the previous presentation was dropped first";
        EXPECT_FALSE(viewer.GetPresentation().GetDocument().IsLoaded());
        EXPECT_EQ(viewer.GetLoadingStatus(), LoadingStatus::NothingLoaded);
        const auto errors = capture.Messages(log::LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u);
        // Only the start of the single error line is compared, so any detail after the expected
        // text does not matter.
        EXPECT_EQ(errors[0].rfind(c.line, 0), 0u) << errors[0];
        RunFrames(1);  // a frame with nothing loaded does nothing
    }
}

// An unreadable file returns FileUnreadable and keeps the current presentation, unlike a document
// that fails to parse, which drops it first.
TEST_F(ViewerTest, AMissingFileLeavesTheOpenPresentationAsItIs) {
    ASSERT_EQ(Open(TwoStepXml()), ViewerOpenResult::Opened);
    log::LogCapture capture;
    const Path missing(Root::None, temp.File("nowhere/talvo.xml"));
    EXPECT_EQ(viewer.OpenFromFile(missing, "doc2", mediaAssets, 0, nullptr), ViewerOpenResult::FileUnreadable);
    // The logged path is the Root::None path as a string, which starts with the $NONE marker
    // followed by the file name.
    EXPECT_EQ(capture.Messages(log::LogLevel::Error).back(),
              "ViewerAppImpl::OpenFromFile: Couldn't open document file: $NONE" + temp.File("nowhere/talvo.xml"));
    EXPECT_NE(viewer.GetNavigationSystem(), nullptr);

    // The text after the zero byte is not XML, so the open can succeed only if reading stops at
    // that byte.
    temp.WriteFile("bundle/talvo.xml", TwoStepXml() + std::string(1, '\0') + "after the zero byte");
    EXPECT_EQ(viewer.OpenFromFile(Path(Root::None, temp.File("bundle/talvo.xml")), "doc2", mediaAssets, 0,
                                  std::make_unique<AssetPathGenerator>(Path(Root::None, temp.Path()),
                                                                       Path(Root::None, temp.Path()))),
              ViewerOpenResult::Opened)
        << "the text ends at the first zero byte";
}

// The id comes from the bundle: only one safe folder name is made of it.
TEST_F(ViewerTest, EachDocumentGetsOneSafeCacheFolder) {
    struct Case {
        const char* oid;
        bool named;  // the folder carries the id itself
    };
    // A plain id names its own folder and an empty id falls back to unknown-oid. Ids containing
    // separators or dot segments get some other name, and for those the test checks only where the
    // folder sits.
    const Case cases[] = {{"abc123", true}, {"", false}, {"../../etc", false}, {"a/b", false}, {"..", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oid);
        ASSERT_EQ(Open(TwoStepXml(), c.oid), ViewerOpenResult::Opened);
        // The images folder is one level below the document's folder, so its parent is the folder
        // made from the id.
        const Path images = viewer.GetPresentation().GetModelMaps()->GetImagesFolder();
        EXPECT_EQ(images.GetRoot(), Root::Cache);
        const Path folder = images.GetParent();
        // For every id, including ../../etc, the folder's parent must be talvo-viewer itself, so
        // no id moves the folder out of the cache root or nests it deeper.
        EXPECT_EQ(folder.GetParent(), Path(Root::Cache, "talvo-viewer")) << folder;
        if (c.named) {
            EXPECT_EQ(folder.GetFileName(), c.oid);
        } else if (std::string(c.oid).empty()) {
            EXPECT_EQ(folder.GetFileName(), "unknown-oid");
        }
    }
}

// The service client exists only with its setting, asked at the configured address.
TEST(ViewerMipmapServiceTest, TheClientFollowsTheSetting) {
    // Each setting gets a fresh viewer with empty services. The client is checked straight after
    // Init, so Init alone decides whether it exists.
    for (bool useService : {false, true}) {
        Viewer viewer;
        ViewerSettings settings;
        settings.useMipmapService = useService;
        settings.mipmapServiceUrl = "https://mipmaps.example.invalid/";
        viewer.Init(Rect2i(0, 0, 800, 450), settings, Path(Root::Cache, "talvo-viewer"), Path(Root::Resources), nullptr,
                    PresentationServices{});
        ASSERT_EQ(viewer.GetMipmapServiceClient() != nullptr, useService);
        if (useService) {
            EXPECT_EQ(viewer.GetMipmapServiceClient()->GetBaseUrl(), "https://mipmaps.example.invalid/");
        }
        viewer.Close();
    }
}

}  // namespace
}  // namespace talvo::viewer
