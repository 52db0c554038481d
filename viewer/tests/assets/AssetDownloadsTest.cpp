/*
 * Checks how the asset manager schedules, retries and ends downloads. It covers settings read from
 * the configuration and six concurrent slots given out by kind and by what a view used this frame.
 * It also covers a doubling retry delay that a success resets, failures that end at once,
 * streaming and disabled downloads, video thumbnails found through metadata, and a service with no
 * transport. Each test queues requests through the fixture and starts them only by calling Update
 * with an explicit clock. It completes them by replying to the fake HTTP service with Finish, then
 * reads what each observer heard from its Heard record.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/config/EngineConfig.h"
#include "foundation/http/HTTPService.h"
#include "foundation/log/LogCapture.h"
#include "foundation/metrics/Metrics.h"
#include "viewer/tests/assets/AssetManagerFixture.h"

namespace talvo::test {
namespace {

using viewer::AssetKind;
using viewer::AssetObserver;

// Keeps one Heard per request together with the observers that report into them, so every callback
// stays attached until the test's checks run.
class AssetDownloadsTest : public AssetManagerTest {
protected:
    // The caller stores the returned observer in observers, because an observer that is destroyed
    // is no longer called.
    AssetObserver Add(const std::string& name, AssetKind kind) {
        return Request(name, kind, heard.emplace_back());
    }
    // heard is a std::list because Record captures the Heard's address; a vector could reallocate
    // on the next emplace_back and leave earlier callbacks writing into freed memory.
    std::list<Heard> heard;
    std::vector<AssetObserver> observers;
};

// Defaults are downloads on, streaming off and ten retries. disable_download is inverted into
// downloadsEnabled, and forceHttps, absent from the loaded JSON, stays false.
TEST(AssetManagerSettings, ReadFromTheConfiguration) {
    EngineConfig config;
    const viewer::AssetManagerSettings defaults = viewer::AssetManagerSettings::FromConfig(config);
    EXPECT_TRUE(defaults.downloadsEnabled);
    EXPECT_FALSE(defaults.streamingEnabled);
    EXPECT_EQ(defaults.maxRetryCount, 10);
    ASSERT_TRUE(config.LoadString(R"({"viewer.assets.disable_download": true, "viewer.assets.enable_streaming": true,
        "viewer.assets.max_retry_count": 3, "viewer.assets.use_youtube_proxy": true, "assets.hosts.font_cdn": "f.test"})"));
    const viewer::AssetManagerSettings set = viewer::AssetManagerSettings::FromConfig(config);
    EXPECT_FALSE(set.downloadsEnabled);
    EXPECT_TRUE(set.streamingEnabled);
    EXPECT_EQ(set.maxRetryCount, 3);
    EXPECT_TRUE(set.urlFlags.useYoutubeProxy);
    EXPECT_FALSE(set.urlFlags.forceHttps);
    EXPECT_EQ(set.hosts.fontCdnHost, "f.test");
}

// The four images take four of the six slots at the first Update, so the ten requests queued next
// compete for only two.
TEST_F(AssetDownloadsTest, SixSlotsGoToFontsAndMarkedAssetsFirst) {
    for (int i = 0; i < 4; ++i) observers.push_back(Add("early" + std::to_string(i), AssetKind::Image));
    manager.Update(1.0);
    ASSERT_EQ(manager.GetDownloadsInFlight(), 4);

    // With four in flight and ten queued, exactly two start: the font, queued after a hundred
    // images' worth of others, and the image a view marked in this frame, before an unmarked SWF.
    for (int i = 0; i < 6; ++i) observers.push_back(Add("image" + std::to_string(i), AssetKind::Image));
    observers.push_back(Add("clip.mp4", AssetKind::Video));
    observers.push_back(Add("page.swf", AssetKind::Swf));
    observers.push_back(Add("marked.png", AssetKind::Image));
    observers.push_back(Add("font.quib", AssetKind::Font));
    // observers.size() - 2 is marked.png, since font.quib is last. Stamping it with the current
    // frame counter is what lifts it ahead of the other queued images.
    observers[observers.size() - 2].GetAsset()->SetUsedFrame(manager.GetFrameCounter());
    manager.Update(2.0);
    EXPECT_EQ(manager.GetDownloadsInFlight(), 6);
    EXPECT_NE(DownloadOf(Url("font.quib")), 0u);
    EXPECT_NE(DownloadOf(Url("marked.png")), 0u);

    // Full: nothing starts however long the queue.
    for (int i = 0; i < 20; ++i) observers.push_back(Add("late" + std::to_string(i), AssetKind::Font));
    manager.Update(3.0);
    EXPECT_EQ(http.sent.size(), 6u);

    // A freed slot goes to a font; with the fonts done, the SWF comes before the images.
    Finish(Url("early0"), HTTPResponseCode::Ok);
    manager.Update(4.0);
    // Still six: the slot early0 freed was refilled in the same Update.
    ASSERT_EQ(http.sent.size(), 6u);
    // The remaining early images finish without an Update, so the loop below refills their slots.
    for (const std::string& url : DownloadingUrls()) {
        if (url.find("early") != std::string::npos) Finish(url, HTTPResponseCode::Ok);
    }
    // Frames 5 to 11 each finish every in-flight late or font download before calling Update, so
    // the fonts drain one batch per frame. marked.png is never finished and holds one slot to the
    // end.
    for (int frame = 5; frame < 12; ++frame) {
        for (const std::string& url : DownloadingUrls()) {
            if (url.find("late") != std::string::npos || url.find("font") != std::string::npos) Finish(url, HTTPResponseCode::Ok);
        }
        manager.Update(frame);
    }
    // Once the fonts are gone, page.swf has a slot while clip.mp4 still waits.
    EXPECT_NE(DownloadOf(Url("page.swf")), 0u);
    EXPECT_EQ(DownloadOf(Url("clip.mp4")), 0u);
}

// other.png stays in flight so that its later success can reset the retry delay of busy.png.
TEST_F(AssetDownloadsTest, RetriesBackOffAndASuccessResetsTheDelay) {
    observers.push_back(Add("busy.png", AssetKind::Image));
    observers.push_back(Add("other.png", AssetKind::Image));
    manager.Update(100.0);
    Finish(Url("busy.png"), HTTPResponseCode::ServiceUnavailable);
    EXPECT_TRUE(heard.front().calls.empty());  // still pending, waiting for a retry

    manager.Update(100.0);  // the first pass runs at once
    Finish(Url("busy.png"), HTTPResponseCode::ServiceUnavailable);
    // The pass at 100.0 puts the next one at 102.0, so nothing may start at 101.5.
    manager.Update(101.5);
    EXPECT_EQ(DownloadOf(Url("busy.png")), 0u);
    manager.Update(102.0);  // 2 s after the first pass
    Finish(Url("busy.png"), HTTPResponseCode(502));
    // The delay doubles to 4 s, due at 106.0, so 105.9 is too early. A 502 is retried like a 503.
    manager.Update(105.9);
    EXPECT_EQ(DownloadOf(Url("busy.png")), 0u);
    manager.Update(106.0);  // 4 s after the second

    // A success brings the back-off back to its start: the next pass at once, then 2 s.
    Finish(Url("other.png"), HTTPResponseCode::Ok);
    Finish(Url("busy.png"), HTTPResponseCode::ServiceUnavailable);
    manager.Update(106.5);
    Finish(Url("busy.png"), HTTPResponseCode::ServiceUnavailable);
    // After the reset the pass at 106.5 ran at once, so the next is due 2 s later at 108.5 and
    // 108.0 is too early.
    manager.Update(108.0);
    EXPECT_EQ(DownloadOf(Url("busy.png")), 0u);
    manager.Update(108.5);
    Finish(Url("busy.png"), HTTPResponseCode::Ok);
    // Only the final success reaches the observer; the four failures before it were silent.
    EXPECT_EQ(heard.front().calls, std::vector<std::string>{"ready"});
}

// In every case the observer hears one failure inside Finish, and no request follows, even at a
// time far past any back-off.
TEST_F(AssetDownloadsTest, FailuresThatAreNotRetried) {
    struct Case {
        const char* what;
        AssetKind kind;
        HTTPResponseCode status;
        int32_t maxRetryCount;
    };
    const Case cases[] = {
        {"not found", AssetKind::Image, HTTPResponseCode::NotFound, 10},
        {"no transport", AssetKind::Image, HTTPResponseCode::NotSent, 10},
        {"mipmap package", AssetKind::MipmapPackage, HTTPResponseCode::InternalServerError, 10},
        {"no retries allowed", AssetKind::Image, HTTPResponseCode::ServiceUnavailable, 0},
    };
    for (const Case& c : cases) {
        // Init clears the previous case's entries before starting over with this case's retry
        // limit.
        Init({.maxRetryCount = c.maxRetryCount});
        Heard heard;
        AssetObserver observer = Request("a", c.kind, heard);
        manager.Update(1.0);
        Finish(Url("a"), c.status);
        EXPECT_EQ(heard.calls, std::vector<std::string>{"failed"}) << c.what;
        manager.Update(100.0);
        EXPECT_TRUE(http.sent.empty()) << c.what;
    }
}

// A key that failed, was released and is requested again is a new entry; the pending retry pass
// must not queue it a second time.
TEST_F(AssetDownloadsTest, RetryPassSkipsAKeyRequestedAgain) {
    // The first entry fails with 503, so a retry pass is pending when it is released and a.png is
    // requested again.
    observers.push_back(Add("a.png", AssetKind::Image));
    manager.Update(100.0);
    Finish(Url("a.png"), HTTPResponseCode::ServiceUnavailable);
    manager.ReleaseAsset(observers.back().GetAsset());
    observers.push_back(Add("a.png", AssetKind::Image));
    // At 100.0 the pending pass is due; the new entry must start once and must not be queued a
    // second time by that pass.
    manager.Update(100.0);
    EXPECT_EQ(manager.GetDownloadsInFlight(), 1);
    EXPECT_EQ(http.sent.size(), 1u);
    Finish(Url("a.png"), HTTPResponseCode::Ok);
    // After the success nothing is resent, so no stale pass for a.png remains.
    manager.Update(101.0);
    EXPECT_EQ(manager.GetDownloadsInFlight(), 0);
    EXPECT_TRUE(http.sent.empty());
    // heard.back() belongs to the second request, not the released one.
    EXPECT_EQ(heard.back().calls, std::vector<std::string>{"ready"});
}

// Streaming serves Sound and Video at once whatever the download setting, and marks the asset
// streamed. Image is never streamed, so with downloads off it fails, as Video does when neither is
// on. Only the last case queues a real download.
TEST_F(AssetDownloadsTest, StreamingAndDisabledDownloads) {
    struct Case {
        bool streaming;
        bool downloads;
        AssetKind kind;
        const char* outcome;  // inside the request; "" = queued
        bool streamed;
    };
    const Case cases[] = {
        {true, false, AssetKind::Sound, "ready", true},  {true, true, AssetKind::Video, "ready", true},
        {false, false, AssetKind::Video, "failed", false}, {true, false, AssetKind::Image, "failed", false},
        {false, true, AssetKind::Sound, "", false},
    };
    for (const Case& c : cases) {
        Init({.downloadsEnabled = c.downloads, .streamingEnabled = c.streaming});
        Heard heard;
        AssetObserver observer = Request("m", c.kind, heard);
        // An empty outcome means the observer has heard nothing yet.
        const std::vector<std::string> expected = *c.outcome ? std::vector<std::string>{c.outcome} : std::vector<std::string>{};
        EXPECT_EQ(heard.calls, expected) << c.streaming << c.downloads;
        EXPECT_EQ(observer.GetAsset()->streamed, c.streamed);
        const int32_t frame = manager.GetFrameCounter();
        manager.Update(1.0);
        EXPECT_EQ(manager.GetFrameCounter(), c.downloads ? frame + 1 : frame);  // the counter stops without downloads
        // Only the queued case reaches the HTTP service, and it does so at its first Update.
        EXPECT_EQ(http.sent.size(), *c.outcome ? 0u : 1u);
    }
}

// A Vimeo thumbnail takes two fetches: a metadata request sent at once, then the image named by
// thumbnail_large, queued like any other download.
TEST_F(AssetDownloadsTest, VimeoThumbnailsReadTheImageUrlFromTheMetadata) {
    const viewer::MediaAsset video("clip", "77", "", "");
    Heard found, empty;
    AssetObserver thumbnail = manager.RequestVideoThumbnail(video, viewer::AssetVideoType::Vimeo, found.Record());
    ASSERT_EQ(http.sent.size(), 1u);  // at once, outside the queue
    const unsigned metadata = http.LastId();
    http.Reply(metadata, HTTPResponseCode::Ok, R"([{"thumbnail_large": "https://i.invalid/77.jpg"}])");
    // The JSON reply sets the asset's URL before any download is queued.
    EXPECT_EQ(thumbnail.GetAsset()->url, "https://i.invalid/77.jpg");
    manager.Update(1.0);
    const unsigned image = DownloadOf("https://i.invalid/77.jpg");
    ASSERT_NE(image, 0u);
    // The image is written to the thumbnail asset's own localPath.
    EXPECT_EQ(http.sent.at(image).destination, thumbnail.GetAsset()->localPath);
    Finish("https://i.invalid/77.jpg", HTTPResponseCode::Ok);
    EXPECT_EQ(found.calls, std::vector<std::string>{"ready"});

    log::LogCapture capture;
    AssetObserver other = manager.RequestVideoThumbnail(viewer::MediaAsset("c", "78", "", ""), viewer::AssetVideoType::Vimeo,
                                                        empty.Record());
    // Metadata without the field fails the thumbnail at once with a warning, and the thumbnail is
    // not retried.
    http.Reply(http.LastId(), HTTPResponseCode::Ok, "{}");
    EXPECT_EQ(empty.calls, std::vector<std::string>{"failed"});
    EXPECT_TRUE(capture.Contains(log::LogLevel::Warn, "Vimeo detail json request failed"));
    manager.Update(100.0);
    EXPECT_TRUE(http.sent.empty());  // not retried
}

// The download that this Update tries to start is refused; the asset must fail and give its slot
// back rather than stay counted in flight.
TEST_F(AssetDownloadsTest, ARefusedDownloadFailsInsteadOfHoldingASlot) {
    Heard heard;
    AssetObserver observer = manager.RequestZebFile(Url("z.zeb"), Path(Root::None), heard.Record());
    manager.Update(1.0);
    EXPECT_EQ(heard.calls, std::vector<std::string>{"failed"});
    EXPECT_EQ(manager.GetDownloadsInFlight(), 0);
}

// The test handler flattens the first two metric fields, a string and then a bool, into one line
// per report.
TEST_F(AssetDownloadsTest, YouTubeThumbnailOutcomesAreReportedBehindTheProxy) {
    std::vector<std::string> reports;
    const MetricsHandler previous = SetMetricsHandler(
        [&](const std::string& name, const std::string& kind, const std::vector<MetricField>& fields) {
            reports.push_back(name + " " + kind + " " + fields.at(0).name + "=" +
                              std::get<std::string>(fields.at(0).value) + " " + fields.at(1).name + "=" +
                              (std::get<bool>(fields.at(1).value) ? "true" : "false"));
        });
    Init({.urlFlags = {.useYoutubeProxy = true}});
    Heard heard;
    AssetObserver observer = manager.RequestVideoThumbnail(viewer::MediaAsset("v", "yt1", "", ""), viewer::AssetVideoType::YouTube,
                                                           heard.Record());
    manager.Update(1.0);
    ASSERT_EQ(http.sent.size(), 1u);
    // The URL is read back from the sent request, so the check holds whatever form the proxy URL
    // takes.
    const std::string url = http.sent.begin()->second.request.GetUrl();
    Finish(url, HTTPResponseCode::NotFound);
    // The previous handler is restored before the checks, since this one writes into the local
    // reports vector.
    SetMetricsHandler(previous);
    EXPECT_EQ(reports, std::vector<std::string>{"youtube_thumbnail_download machine url=" + url + " success=false"});
}

// The engine's own HTTP service without a transport: every download fails at once, unretried,
// so loading ends; the log shows the URL without its query string.
TEST_F(AssetDownloadsTest, WithoutATransportLoadingStillEnds) {
    // Installs a real HTTPService with no backend; the end of the test puts back the old backend
    // and the fake service in reverse order.
    HTTPService service;
    IHTTPService* fake = GetHTTPService();
    SetHTTPService(&service);
    service.Init(&jobs.Main());
    IHTTPServiceBackend* previousBackend = SwapHTTPServiceBackend(nullptr);
    log::LogCapture capture;

    Heard heard;
    AssetObserver observer = manager.RequestAsset("k", "https://files.invalid/a.png?sig=secret", Local("a.png"),
                                                  AssetKind::Image, heard.Record());
    manager.Update(1.0);
    // Settle lets the service's job finish on the main thread before the outcome is read.
    Settle();
    EXPECT_EQ(heard.calls, std::vector<std::string>{"failed"});
    manager.Update(100.0);
    Settle();
    // Equal prepared and asset counts mean loading ended, even though the only asset failed.
    EXPECT_EQ(manager.GetPreparedCount(), manager.GetAssetCount());
    EXPECT_TRUE(capture.Contains(log::LogLevel::Error, "download of https://files.invalid/a.png failed"));
    // The user learns which file the bundle lacks, and where it belongs.
    EXPECT_TRUE(capture.Contains(log::LogLevel::Warn, "AssetManager::CompletePreparation: the file \"a.png\" is not in " +
                                                          folder.Path()));
    // No captured line may carry the query's value.
    for (const std::string& line : capture.Messages()) EXPECT_EQ(line.find("secret"), std::string::npos) << line;

    service.Shutdown();
    SwapHTTPServiceBackend(previousBackend);
    SetHTTPService(fake);
}

}  // namespace
}  // namespace talvo::test
