#pragma once
// The engine's HTTP service over the registered transport. It keeps a table of outstanding
// requests so that a request can be cancelled and a late reply recognised, completes every
// request on the main thread through the engine scheduler, and lands downloads in a temporary
// file beside the destination (new, under a random name, never through a link) that is moved into
// place only for a 200 reply and removed otherwise. Only http and https addresses reach the
// transport; any other fails at once like a request without a transport.
//
// Without a transport a request fails at once: it still gets an id and its callback runs on the
// main thread with HTTPResponseCode::NotSent, so that callers waiting for it finish. Outside Init..Shutdown
// there is no main thread to complete on: a request is refused with a logged error, id 0 and its
// callback run at once with HTTPResponseCode::NotSent.

#include <cstdint>
#include <memory>

#include "foundation/http/IHTTPService.h"

namespace talvo {

class IEngineScheduler;

class HTTPService final : public IHTTPService {
public:
    HTTPService();
    // Frees the table without cancelling anything or calling any callback; replies that come
    // later are dropped.
    ~HTTPService() override;
    HTTPService(const HTTPService&) = delete;
    HTTPService& operator=(const HTTPService&) = delete;

    // From here on replies are completed on the main thread through `scheduler`.
    void Init(IEngineScheduler* scheduler);
    // Cancels every outstanding request, in no particular order.
    void CancelAllRequests();
    // Stops handing replies to the main thread (later ones are dropped, a download's temporary
    // file deleted) and cancels every outstanding request. The temporary files of downloads whose
    // reply has arrived are deleted here and now: the job system's stop drops queued jobs.
    void Shutdown();

    unsigned SendRequest(const HTTPRequest& request, HTTPCompletionCallback callback) override;
    unsigned DownloadFile(const HTTPRequest& request, const Path& destination, HTTPCompletionCallback callback) override;
    void CancelRequest(unsigned requestId) override;
    bool IsOnline() override;

    // Deletes a file in the background on the job system; other parts use it in the same way.
    static void RemoveDownloadedFileAsync(const Path& path);

private:
    struct RequestInfo;
    class Table;

    enum class FileRemoval { InTheBackground, Now };

    // Stores a request that no transport took and queues its failure for the main thread.
    unsigned FailAtOnce(RequestInfo info);
    // False (logged, the callback told at once) outside Init..Shutdown.
    bool AcceptsRequests(const char* caller, const HTTPRequest& request, const HTTPCompletionCallback& callback);
    void Cancel(unsigned requestId, FileRemoval removal);

    // Shared with the callbacks handed to the transport and with queued completions, so that a
    // reply arriving after the service is gone finds a closed table instead of freed memory.
    std::shared_ptr<Table> table_;
};

}  // namespace talvo
