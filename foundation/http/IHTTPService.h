#pragma once
// The engine's single entry point for network requests. Every reply reaches its callback later,
// on the main thread; a cancelled request's callback is never called.

#include "foundation/http/HTTPRequest.h"
#include "foundation/http/HTTPServiceBackend.h"
#include "foundation/path/Path.h"

namespace talvo {

class IHTTPService {
public:
    // Returns the request id; 0 only when the transport itself gives 0.
    virtual unsigned SendRequest(const HTTPRequest& request, HTTPCompletionCallback callback) = 0;
    // Fetches the reply body into `destination`, which is replaced only by a complete body of a
    // 200 reply. An empty destination is refused: result 0, and the callback is never called.
    virtual unsigned DownloadFile(const HTTPRequest& request, const Path& destination,
                                  HTTPCompletionCallback callback) = 0;
    // Forgets the request (its callback will not be called) and stops it. Ids that are not
    // outstanding are ignored.
    virtual void CancelRequest(unsigned requestId) = 0;
    // The transport's view; false when there is no transport.
    virtual bool IsOnline() = 0;
    virtual ~IHTTPService() = default;
};

// The engine's HTTP service while the engine runs, otherwise null. Main thread only.
IHTTPService* GetHTTPService();
// Publishes (or, with null, withdraws) the service; the engine calls it.
void SetHTTPService(IHTTPService* service);

}  // namespace talvo
