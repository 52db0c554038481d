#pragma once
// The transport under the HTTP service: the object that really talks to the network, registered
// once for the whole process by the embedding application. The registry does not own it.

#include <functional>

#include "foundation/http/HTTPRequest.h"
#include "foundation/http/HTTPResponse.h"
#include "foundation/path/Path.h"

namespace talvo {

// Called once per request with the id the request was given and the reply.
using HTTPCompletionCallback = std::function<void(unsigned requestId, HTTPResponse response)>;

// A transport reports each request exactly once, on any thread, through the callback it was
// handed, also from inside SendRequest or DownloadFile; never from inside Cancel.
class IHTTPServiceBackend {
public:
    virtual ~IHTTPServiceBackend() = default;
    // Returns the request's id.
    virtual unsigned SendRequest(const HTTPRequest& request, HTTPCompletionCallback callback) = 0;
    // Writes the reply body into `temporaryPath`.
    virtual unsigned DownloadFile(const HTTPRequest& request, const Path& temporaryPath,
                                  HTTPCompletionCallback callback) = 0;
    virtual void Cancel(unsigned requestId) = 0;
    virtual bool IsOnline() = 0;
};

// The registered transport; logs an error and gives null when there is none.
IHTTPServiceBackend* GetHTTPServiceBackend();
// Registers the transport unless one is registered already (then logs and keeps the old one).
void SetHTTPServiceBackend(IHTTPServiceBackend* backend);
// Forgets the registered transport; logs when there was none.
void UnsetHTTPServiceBackend();
// Puts `backend` (null allowed) in place of the registered transport and returns the old one.
IHTTPServiceBackend* SwapHTTPServiceBackend(IHTTPServiceBackend* backend);

}  // namespace talvo
