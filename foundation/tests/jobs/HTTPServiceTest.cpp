/*
 * Exercises HTTPService against a fake transport installed with SwapHTTPServiceBackend, a real
 * JobSystem, and an EngineScheduler that stands in for the main thread. The service hands each
 * request to FakeTransport, which keeps the callback under the returned id. The test then replies,
 * usually from a short-lived thread, and calls Settle, which flushes the scheduler until both it
 * and the job system are idle, so completions, file moves and clean-up have all happened.
 * Completions are appended in arrival order along with the thread they ran on. The fixture
 * installs the job system and transport, starts jobs, and only then calls Init; TearDown undoes
 * this in reverse.
 */
#include "foundation/http/HTTPService.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/fs/FileSystem.h"
#include "foundation/jobs/JobSystem.h"
#include "foundation/log/LogCapture.h"
#include "foundation/scheduler/EngineScheduler.h"
#include "foundation/testing/TempFolder.h"
#include "foundation/testing/TestJobs.h"

namespace talvo {
namespace {

using log::LogCapture;
using log::LogLevel;

// A transport whose replies the test reports, from its own threads when it likes.
class FakeTransport : public IHTTPServiceBackend {
public:
    unsigned SendRequest(const HTTPRequest& request, HTTPCompletionCallback callback) override {
        return Start(request, std::nullopt, std::move(callback));
    }
    // The service picks the temporary path and the fake keeps it, so Reply can write the body
    // there and tests can inspect or check for the file.
    unsigned DownloadFile(const HTTPRequest& request, const Path& temporaryPath,
                          HTTPCompletionCallback callback) override {
        return Start(request, temporaryPath, std::move(callback));
    }
    // Only records the id and keeps the stored call, so a later Reply still invokes the service's
    // callback; the tests rely on this to show that the service itself drops replies it has
    // cancelled.
    void Cancel(unsigned requestId) override {
        std::lock_guard lock(mutex_);
        cancelled_.push_back(requestId);
    }
    bool IsOnline() override { return online; }

    // Reports the reply; a download's body goes into its temporary file first.
    void Reply(unsigned id, HTTPResponseCode code, const std::string& body) {
        // Copies the call under the lock and invokes the callback after releasing it; std::mutex
        // is not recursive, so a callback that re-enters Start, Cancel or Calls would otherwise
        // deadlock.
        Call call;
        {
            std::lock_guard lock(mutex_);
            // at() throws std::out_of_range for an id that was never started.
            call = calls_.at(id);
        }
        // The body is written to the temporary file before the callback runs, so a service that
        // moves the file on success finds it complete.
        if (call.temporaryPath) FileSystem::Get().WriteFile(*call.temporaryPath, body.data(), int32_t(body.size()));
        call.callback(id, HTTPResponse{std::vector<uint8_t>(body.begin(), body.end()), code});
    }
    void ReplyFromThread(unsigned id, HTTPResponseCode code, const std::string& body) {
        // Capturing by reference is fine because join returns before the arguments go out of
        // scope; the reply arrives on a thread id different from the test's.
        std::thread([&] { Reply(id, code, body); }).join();
    }

    Path TemporaryPath(unsigned id) {
        std::lock_guard lock(mutex_);
        // A plain request has no temporary path and yields a default Path.
        return calls_.at(id).temporaryPath.value_or(Path());
    }
    std::vector<unsigned> Cancelled() {
        std::lock_guard lock(mutex_);
        // Sorted so that expectations do not depend on the order in which the service issued its
        // cancels.
        std::vector<unsigned> sorted = cancelled_;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }
    int Calls() {
        std::lock_guard lock(mutex_);
        return int(calls_.size());
    }

    bool online = false;
    // When non-zero, every request gets this id and overwrites the earlier entry in calls_, so
    // only the newest callback can be reached.
    unsigned forcedId = 0;                          // 0: ids count up from 1
    // When set, Start replies with this code and the body "inline" before SendRequest or
    // DownloadFile has returned.
    std::optional<HTTPResponseCode> replyInline;  // reply from inside SendRequest

private:
    struct Call {
        std::optional<Path> temporaryPath;
        HTTPCompletionCallback callback;
    };

    unsigned Start(const HTTPRequest&, std::optional<Path> temporaryPath, HTTPCompletionCallback callback) {
        unsigned id;
        {
            std::lock_guard lock(mutex_);
            // Pre-increment makes the first id 1, so no request ever gets 0, the value the service
            // returns for a refused request.
            id = forcedId != 0 ? forcedId : ++lastId_;
            calls_[id] = Call{std::move(temporaryPath), std::move(callback)};
        }
        // Reply takes mutex_ again, so it must run after the scoped lock above has been released.
        if (replyInline) Reply(id, *replyInline, "inline");
        return id;
    }

    std::mutex mutex_;
    std::map<unsigned, Call> calls_;
    std::vector<unsigned> cancelled_;
    unsigned lastId_ = 0;
};

// The names of what the folder holds, its sub-folders' contents as "folder/name".
std::vector<std::string> NamesIn(const std::string& dir) {
    // recursive_directory_iterator lists folders as well as files, e.g. "a.b" and "a.b/file"; its
    // order is unspecified, so callers compare with UnorderedElementsAre.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        names.push_back(entry.path().lexically_relative(dir).string());
    }
    return names;
}

// One observed callback; thread lets a test confirm that completions run on the test thread.
struct Completion {
    unsigned id;
    HTTPResponseCode code;
    std::string body;
    std::thread::id thread;
};

class HTTPServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SetInstance returns the job system it replaces, and TearDown restores it.
        previousJobs_ = JobSystem::SetInstance(&jobs);
        SwapHTTPServiceBackend(&transport);
        jobs.Start(&main, JobSystemParams{});
        service.Init(&main);
    }
    void TearDown() override {
        service.Shutdown();
        jobs.Stop();
        main.Shutdown();
        SwapHTTPServiceBackend(nullptr);
        // Restores the earlier instance, but never leaves this fixture's jobs installed, since it
        // is destroyed with the fixture.
        JobSystem::SetInstance(previousJobs_ == &jobs ? nullptr : previousJobs_);
    }

    // Runs the main thread's side until every reply and clean-up job has been dealt with.
    void Settle() {
        // Each poll flushes the scheduler so replies posted to the main side run on this thread;
        // both idle checks come after the flush because jobs and main-thread work can post to each
        // other.
        ASSERT_TRUE(testing::WaitFor([&] {
            main.Flush();
            return jobs.IsIdle() && main.IsIdle();
        }));
    }
    HTTPCompletionCallback Record() {
        // completions has no lock; this only holds because callbacks run on the test thread, which
        // the first test asserts.
        return [this](unsigned id, HTTPResponse response) {
            completions.push_back(Completion{id, response.code, std::string(response.data.begin(), response.data.end()),
                                             std::this_thread::get_id()});
        };
    }
    Path File(const std::string& name) const { return Path(Root::None, folder.File(name)); }
    bool Exists(const std::string& name) const { return FileSystem::Get().Exists(File(name)); }
    static HTTPRequest Get(const std::string& url = "http://h/a") { return HTTPRequest(url, HTTPMethod::Get, {}, ""); }

    EngineScheduler main;
    JobSystem jobs;
    FakeTransport transport;
    HTTPService service;
    test::TempFolder folder;
    std::vector<Completion> completions;

private:
    IJobSystem* previousJobs_ = nullptr;
};

TEST_F(HTTPServiceTest, RepliesCompleteOnTheMainThread) {
    unsigned id = service.SendRequest(Get(), Record());
    EXPECT_NE(id, 0u);
    // The reply comes from another thread, yet the callback must not run until the main side is
    // flushed.
    transport.ReplyFromThread(id, HTTPResponseCode::Ok, "hello");
    EXPECT_TRUE(completions.empty());
    Settle();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].id, id);
    EXPECT_EQ(completions[0].code, HTTPResponseCode::Ok);
    EXPECT_EQ(completions[0].body, "hello");
    EXPECT_EQ(completions[0].thread, std::this_thread::get_id());

    // A transport may answer from inside SendRequest; the callback still comes later.
    transport.replyInline = HTTPResponseCode::InternalServerError;
    unsigned inlineId = service.SendRequest(Get(), Record());
    // An answer given inside SendRequest is still delivered later, so the count stays at 1 until
    // Settle.
    EXPECT_EQ(completions.size(), 1u);
    Settle();
    ASSERT_EQ(completions.size(), 2u);
    EXPECT_EQ(completions[1].id, inlineId);
    EXPECT_EQ(completions[1].code, HTTPResponseCode::InternalServerError);
}

TEST_F(HTTPServiceTest, DownloadsLandThroughATemporaryFile) {
    folder.WriteFile("photo.jpg", "old");
    unsigned photo = service.DownloadFile(Get(), File("photo.jpg"), Record());
    unsigned font = service.DownloadFile(Get(), File("fonts/title"), Record());
    // A download with a null callback must still be put in place.
    unsigned plain = service.DownloadFile(Get(), File("a.b/file"), nullptr);
    // Each temporary file is new beside its destination, under a name of its own.
    for (const auto& [id, destination] : {std::pair{photo, File("photo.jpg")}, std::pair{font, File("fonts/title")},
                                          std::pair{plain, File("a.b/file")}}) {
        const Path temporary = transport.TemporaryPath(id);
        EXPECT_EQ(temporary.GetParent(), destination.GetParent()) << temporary;
        // rfind with position 0 is a starts-with test: the temporary name is the destination
        // followed by ".tmp-" and a suffix.
        EXPECT_EQ(temporary.GetString().rfind(destination.GetString() + ".tmp-", 0), 0u) << temporary;
        // The temporary file exists before any reply arrives.
        EXPECT_TRUE(FileSystem::Get().Exists(temporary)) << temporary;
    }
    // Saved now because the font download fails, and its temporary file must be gone afterwards.
    const Path failedTemporary = transport.TemporaryPath(font);

    transport.ReplyFromThread(photo, HTTPResponseCode::Ok, "new");
    // Started after the photo reply, so only messages from the failing font onward are captured.
    LogCapture capture;
    transport.ReplyFromThread(font, HTTPResponseCode::NotFound, "missing");
    transport.ReplyFromThread(plain, HTTPResponseCode::Ok, "body");
    Settle();

    EXPECT_EQ(folder.ReadFile("photo.jpg"), "new");
    // A failed download leaves the destination alone, removes what it wrote and says so.
    EXPECT_FALSE(Exists("fonts/title"));
    EXPECT_FALSE(FileSystem::Get().Exists(failedTemporary));
    EXPECT_EQ(capture.Messages(LogLevel::Error),
              std::vector<std::string>{"HTTPService::DownloadFile: download of http://h/a failed (code 404)"});
    // No callback is needed for the file to be put in place.
    EXPECT_EQ(folder.ReadFile("a.b/file"), "body");
    ASSERT_EQ(completions.size(), 2u);
    EXPECT_EQ(completions[0].code, HTTPResponseCode::Ok);
    EXPECT_EQ(completions[1].code, HTTPResponseCode::NotFound);
    // Only the destinations and their folders remain, so no temporary file is left behind after a
    // success, a failure or a null-callback download.
    EXPECT_THAT(NamesIn(folder.Path()), ::testing::UnorderedElementsAre("photo.jpg", "fonts", "a.b", "a.b/file"));
}

TEST_F(HTTPServiceTest, TemporaryFilesAreNeverPlantedOnesAndRepeatedFailuresLeaveNone) {
    // A link where an old counter-named temporary would have gone leads nowhere near the download.
    folder.WriteFile("outside", "keep");
    // Symlinks at counter-style names next to the destination must not be reused as temporary
    // files.
    for (const char* planted : {"img.png_2", "img.png_1"}) {
        std::filesystem::create_symlink(folder.File("outside"), folder.File(planted));
    }
    // Eleven failing attempts, alternating 404 (even attempts) and 500, check that no failure
    // leaves a temporary file.
    for (int attempt = 0; attempt < 11; ++attempt) {
        const unsigned id = service.DownloadFile(Get(), File("img.png"), Record());
        EXPECT_FALSE(std::filesystem::is_symlink(FileSystem::Get().ToNativePath(transport.TemporaryPath(id))));
        transport.ReplyFromThread(id, attempt % 2 == 0 ? HTTPResponseCode::NotFound : HTTPResponseCode::InternalServerError, "partial");
    }
    Settle();
    EXPECT_EQ(folder.ReadFile("outside"), "keep");
    // The planted links remain, the target keeps "keep", and no temporary file survives.
    EXPECT_THAT(NamesIn(folder.Path()), ::testing::UnorderedElementsAre("outside", "img.png_2", "img.png_1"));
}

TEST_F(HTTPServiceTest, OnlyWebAddressesReachTheTransport) {
    LogCapture capture;
    // Six refused addresses, each sent once as a request and once as a download, give the 12
    // NotSent completions below. Each still returns a non-zero id.
    for (const char* url : {"file:///etc/passwd", "ftp://h/a", "gopher://h/", "/local/path", "httpx://h/a", "http:/h"}) {
        EXPECT_NE(service.SendRequest(Get(url), Record()), 0u) << url;
        EXPECT_NE(service.DownloadFile(Get(url), File("d.bin"), Record()), 0u) << url;
    }
    EXPECT_EQ(transport.Calls(), 0);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "HTTPService::DownloadFile: file:///etc/passwd is no http or https address"));
    Settle();
    EXPECT_EQ(completions.size(), 12u);
    for (const Completion& c : completions) EXPECT_EQ(c.code, HTTPResponseCode::NotSent);
    EXPECT_FALSE(Exists("d.bin"));
    // A refused download creates neither the destination nor a temporary file.
    EXPECT_THAT(NamesIn(folder.Path()), ::testing::IsEmpty());
    // Both web schemes, in any letter case, are sent.
    for (const char* url : {"http://h/a", "HTTPS://h/a"}) service.SendRequest(Get(url), Record());
    EXPECT_EQ(transport.Calls(), 2);
}

TEST_F(HTTPServiceTest, ADownloadThatCannotBePutInPlaceFails) {
    // A folder named "taken" blocks the final rename, so the download fails with FileNotStored
    // even though the reply was Ok.
    folder.WriteFile("taken/inside", "x");  // a folder stands where the file should go
    LogCapture capture;
    unsigned id = service.DownloadFile(Get(), File("taken"), Record());
    const Path temporary = transport.TemporaryPath(id);
    transport.ReplyFromThread(id, HTTPResponseCode::Ok, "body");
    Settle();
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions[0].code, HTTPResponseCode::FileNotStored);
    // Paths under Root::None are logged with a "$NONE" prefix.
    EXPECT_EQ(capture.Messages(LogLevel::Error),
              std::vector<std::string>{"Failed to rename temporary file from $NONE" + temporary.GetString() + " to $NONE" +
                                       folder.File("taken")});
    EXPECT_FALSE(FileSystem::Get().Exists(temporary));
}

TEST_F(HTTPServiceTest, EmptyDestinationIsRefused) {
    LogCapture capture;
    // A Path with a root but no name counts as empty: the call returns 0, logs once, and never
    // calls back.
    EXPECT_EQ(service.DownloadFile(Get(), Path(Root::Cache), Record()), 0u);
    Settle();
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"HTTPService::DownloadFile: File path is empty!"});
    EXPECT_EQ(transport.Calls(), 0);
    EXPECT_TRUE(completions.empty());
}

TEST_F(HTTPServiceTest, CancelledRequestsStaySilent) {
    unsigned waiting = service.SendRequest(Get(), Record());
    unsigned waitingDownload = service.DownloadFile(Get(), File("w.bin"), Record());
    unsigned arrived = service.SendRequest(Get(), Record());
    unsigned arrivedDownload = service.DownloadFile(Get(), File("a.bin"), Record());
    transport.ReplyFromThread(arrived, HTTPResponseCode::Ok, "late");
    transport.ReplyFromThread(arrivedDownload, HTTPResponseCode::Ok, "late");
    const Path waitingTemporary = transport.TemporaryPath(waitingDownload);
    const Path arrivedTemporary = transport.TemporaryPath(arrivedDownload);
    ASSERT_TRUE(FileSystem::Get().Exists(arrivedTemporary));

    // The first two are still waiting for a reply; the other two have already been answered, so
    // cancelling them does not reach the transport.
    for (unsigned id : {waiting, waitingDownload, arrived, arrivedDownload}) service.CancelRequest(id);
    // Only requests still waiting for their reply are stopped in the transport.
    EXPECT_EQ(transport.Cancelled(), (std::vector<unsigned>{waiting, waitingDownload}));

    transport.ReplyFromThread(waiting, HTTPResponseCode::Ok, "after");
    transport.ReplyFromThread(waitingDownload, HTTPResponseCode::Ok, "after");
    // Repeating a cancel and cancelling the unknown id 4242 add nothing to the transport's list,
    // which stays at two.
    service.CancelRequest(waiting);
    service.CancelRequest(4242);
    Settle();
    EXPECT_TRUE(completions.empty());
    EXPECT_EQ(transport.Cancelled().size(), 2u);
    // Cancelled downloads lose their temporary files whether the reply came before or after the
    // cancel, and no destination is created.
    EXPECT_FALSE(FileSystem::Get().Exists(waitingTemporary));
    EXPECT_FALSE(FileSystem::Get().Exists(arrivedTemporary));
    EXPECT_FALSE(Exists("w.bin"));
    EXPECT_FALSE(Exists("a.bin"));
}

TEST_F(HTTPServiceTest, WithoutATransportRequestsFailAtOnce) {
    SwapHTTPServiceBackend(nullptr);
    LogCapture capture;
    unsigned request = service.SendRequest(Get("http://h/r"), Record());
    unsigned download = service.DownloadFile(Get("http://h/d"), File("d.bin"), Record());
    unsigned cancelled = service.SendRequest(Get("http://h/c"), Record());
    // Without a transport the service still hands out distinct non-zero ids, logs twice per call,
    // and reports NotSent later, except for a request cancelled in the meantime.
    EXPECT_NE(request, 0u);
    EXPECT_NE(download, 0u);
    EXPECT_NE(request, download);
    EXPECT_EQ(capture.Messages(LogLevel::Error),
              (std::vector<std::string>{"GetHTTPServiceBackend: HTTP service backend is nullptr",
                                        "HTTPService::SendRequest: no transport, request for http://h/r failed",
                                        "GetHTTPServiceBackend: HTTP service backend is nullptr",
                                        "HTTPService::DownloadFile: no transport, download of http://h/d failed",
                                        "GetHTTPServiceBackend: HTTP service backend is nullptr",
                                        "HTTPService::SendRequest: no transport, request for http://h/c failed"}));
    service.CancelRequest(cancelled);
    EXPECT_FALSE(service.IsOnline());
    Settle();
    ASSERT_EQ(completions.size(), 2u);
    EXPECT_EQ(completions[0].id, request);
    EXPECT_EQ(completions[0].code, HTTPResponseCode::NotSent);
    EXPECT_EQ(completions[1].id, download);
    EXPECT_EQ(completions[1].code, HTTPResponseCode::NotSent);
    EXPECT_FALSE(Exists("d.bin"));
}

TEST_F(HTTPServiceTest, ShutdownCancelsAndDropsLateReplies) {
    unsigned waiting = service.SendRequest(Get(), Record());
    unsigned waitingDownload = service.DownloadFile(Get(), File("w.bin"), Record());
    unsigned arrivedDownload = service.DownloadFile(Get(), File("a.bin"), Record());
    transport.ReplyFromThread(arrivedDownload, HTTPResponseCode::Ok, "body");
    const Path waitingTemporary = transport.TemporaryPath(waitingDownload);
    const Path arrivedTemporary = transport.TemporaryPath(arrivedDownload);

    service.Shutdown();
    // Shutdown cancels only the requests still waiting; arrivedDownload was already answered.
    EXPECT_EQ(transport.Cancelled(), (std::vector<unsigned>{waiting, waitingDownload}));

    LogCapture capture;
    transport.ReplyFromThread(waitingDownload, HTTPResponseCode::Ok, "late");
    // A reply after Shutdown deletes its temporary file right away and logs one warning instead of
    // calling back.
    EXPECT_FALSE(FileSystem::Get().Exists(waitingTemporary));  // deleted on the spot: the job system may be gone
    EXPECT_EQ(capture.Messages(LogLevel::Warn),
              std::vector<std::string>{"HTTPService: reply to request " + std::to_string(waitingDownload) +
                                       " dropped, the service is shut down"});
    Settle();
    EXPECT_TRUE(completions.empty());
    // A download answered before Shutdown is not moved into place, and its temporary file is
    // removed.
    EXPECT_FALSE(FileSystem::Get().Exists(arrivedTemporary));
    EXPECT_FALSE(Exists("a.bin"));
}

TEST_F(HTTPServiceTest, ShutdownDeletesArrivedDownloadsAtOnce) {
    unsigned arrived = service.DownloadFile(Get(), File("a.bin"), Record());
    transport.ReplyFromThread(arrived, HTTPResponseCode::Ok, "body");
    const Path temporary = transport.TemporaryPath(arrived);
    ASSERT_TRUE(FileSystem::Get().Exists(temporary));
    service.Shutdown();
    // No Settle is needed: the temporary file is gone once Shutdown and Stop return.
    jobs.Stop();  // drops whatever is still queued
    EXPECT_FALSE(FileSystem::Get().Exists(temporary));
}

TEST_F(HTTPServiceTest, RequestsOutsideInitAndShutdownAreRefused) {
    // Never initialised, so requests are refused at once with 0, and each callback runs
    // synchronously with NotSent.
    HTTPService idle;
    LogCapture capture;
    EXPECT_EQ(idle.SendRequest(Get("http://h/r"), Record()), 0u);
    EXPECT_EQ(idle.DownloadFile(Get("http://h/d"), File("d.bin"), Record()), 0u);
    service.Shutdown();
    EXPECT_EQ(service.SendRequest(Get("http://h/s"), Record()), 0u);
    EXPECT_EQ(capture.Messages(LogLevel::Error),
              (std::vector<std::string>{
                  "HTTPService::SendRequest: the service is not running, request for http://h/r refused",
                  "HTTPService::DownloadFile: the service is not running, request for http://h/d refused",
                  "HTTPService::SendRequest: the service is not running, request for http://h/s refused"}));
    ASSERT_EQ(completions.size(), 3u) << "every callback runs, at once";
    for (const Completion& c : completions) EXPECT_EQ(c.code, HTTPResponseCode::NotSent);
    EXPECT_EQ(transport.Calls(), 0);
}

TEST_F(HTTPServiceTest, RepliesAfterTheServiceIsGoneAreDropped) {
    auto gone = std::make_unique<HTTPService>();
    gone->Init(&main);
    unsigned id = gone->SendRequest(Get(), Record());
    // The service is destroyed while the fake still holds its callback; the late reply must then
    // reach nothing.
    gone.reset();
    transport.ReplyFromThread(id, HTTPResponseCode::Ok, "late");
    Settle();
    EXPECT_TRUE(completions.empty());
}

TEST_F(HTTPServiceTest, ARepeatedIdReplacesTheEarlierRequest) {
    transport.forcedId = 7;
    // Both requests get id 7; the second replaces the first, so only its callback runs and Record
    // never fires.
    service.SendRequest(Get(), Record());
    bool secondCalled = false;
    service.SendRequest(Get(), [&](unsigned, HTTPResponse) { secondCalled = true; });
    transport.Reply(7, HTTPResponseCode::Ok, "");
    Settle();
    EXPECT_TRUE(secondCalled);
    EXPECT_TRUE(completions.empty());

    // IsOnline follows the transport's answer.
    transport.online = true;
    EXPECT_TRUE(service.IsOnline());
}

TEST_F(HTTPServiceTest, ConcurrentRepliesAndCancels) {
    std::vector<unsigned> ids;
    for (int i = 0; i < 200; ++i) ids.push_back(service.SendRequest(Get(), Record()));
    // Replies come in reverse order from another thread while the test thread cancels every third
    // request.
    std::thread replier([&] {
        for (auto it = ids.rbegin(); it != ids.rend(); ++it) transport.Reply(*it, HTTPResponseCode::Ok, "");
    });
    auto completedCount = [&](unsigned id) {
        return std::count_if(completions.begin(), completions.end(), [id](const Completion& c) { return c.id == id; });
    };
    std::vector<unsigned> silenced;  // cancelled before their completion ran
    for (std::size_t i = 0; i < ids.size(); i += 3) {
        // completions changes only on this thread during main.Flush, so this check and the cancel
        // below see the same state; a request is counted as silenced only if its completion had
        // not yet run.
        if (completedCount(ids[i]) == 0) silenced.push_back(ids[i]);
        service.CancelRequest(ids[i]);
        main.Flush();
    }
    replier.join();
    Settle();

    for (unsigned id : ids) {
        bool silent = std::find(silenced.begin(), silenced.end(), id) != silenced.end();
        // Silenced requests never complete; every other request, including cancelled ones that had
        // already completed, completes exactly once.
        EXPECT_EQ(completedCount(id), silent ? 0 : 1) << id;
    }
}

}  // namespace
}  // namespace talvo
