#include "foundation/http/HTTPService.h"

#include <cctype>
#include <climits>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "foundation/fs/FileSystem.h"
#include "foundation/fs/TempName.h"
#include "foundation/jobs/FileDeleteJob.h"
#include "foundation/jobs/JobSystem.h"
#include "foundation/jobs/Operation.h"
#include "foundation/log/Log.h"
#include "foundation/scheduler/IEngineScheduler.h"
#include "foundation/sync/SpinLock.h"
#include "foundation/url/URLCoding.h"

namespace talvo {

struct HTTPService::RequestInfo {
    HTTPCompletionCallback callback;
    bool responseArrived = false;  // its completion is queued on the main thread
    Path destination{Root::Default};    // empty unless a download
    Path temporaryPath{Root::Default};  // where the transport writes a download
    std::string url;                   // for the log, of a download
};

namespace {

// Only the web's own schemes go to a transport: a document's "file:" or "ftp:" link is no
// request of ours, whatever a transport could make of it.
bool IsWebUrl(const std::string& url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string::npos) return false;
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return (scheme == "http" || scheme == "https") && url.compare(colon, 3, "://") == 0;
}

// A new empty file beside `destination` for the transport to write into, under a name nobody can
// guess, created exclusively and never through a link; empty (logged) when none could be made.
Path CreateTemporaryFile(const Path& destination) {
    FileSystem& fs = FileSystem::Get();
    if (!fs.CreateParentDirectories(destination)) {
        log::Error("HTTPService::DownloadFile: no folder for %s", destination);
        return Path();
    }
    const std::string native = fs.ToNativePath(destination);
    for (int attempt = 0; attempt < 4; ++attempt) {
        const Path candidate(Root::None, TempSiblingName(native));
        if (fs.CreateNewFile(candidate, -1) != nullptr) return candidate;
    }
    log::Error("HTTPService::DownloadFile: no temporary file beside %s", destination);
    return Path();
}

}  // namespace

class HTTPService::Table : public std::enable_shared_from_this<Table> {
public:
    // Stores the entry under `id`, replacing any entry already there.
    void Store(unsigned id, RequestInfo info) {
        std::lock_guard<SpinLock> guard(lock_);
        requests_[id] = std::move(info);
    }

    // Stores an entry whose reply is already known, under an id of the service's own.
    unsigned StoreAnswered(RequestInfo info) {
        std::lock_guard<SpinLock> guard(lock_);
        // Counting down from the top keeps clear of the ids transports hand out.
        unsigned id;
        do {
            id = nextLocalId_--;
            if (nextLocalId_ == 0) nextLocalId_ = UINT_MAX;
        } while (id == 0 || requests_.count(id) != 0);
        info.responseArrived = true;
        requests_[id] = std::move(info);
        return id;
    }

    // On the transport's thread: marks the reply as arrived and queues its completion on the
    // main thread. `temporaryPath` is set for downloads.
    void OnReply(unsigned id, HTTPResponse response, std::optional<Path> temporaryPath) {
        {
            std::lock_guard<SpinLock> guard(lock_);
            auto it = requests_.find(id);
            if (it != requests_.end()) it->second.responseArrived = true;
        }
        std::lock_guard<std::mutex> gate(gate_);
        if (scheduler_ == nullptr) {
            DropLateReply(id, temporaryPath);
            return;
        }
        auto self = shared_from_this();
        scheduler_->PostTask(MakeLambdaOperation([self, id, response = std::move(response),
                                                 temporaryPath = std::move(temporaryPath)]() mutable {
                                self->Complete(id, response, temporaryPath);
                            }),
                            1);
    }

    // On the main thread: hands the reply to the request's callback unless it was cancelled.
    void Complete(unsigned id, HTTPResponse& response, const std::optional<Path>& temporaryPath) {
        std::optional<RequestInfo> info = Take(id);
        if (!info) {
            if (temporaryPath) RemoveDownloadedFileAsync(*temporaryPath);
            return;
        }
        if (!info->destination.IsEmpty() && response.code == HTTPResponseCode::Ok &&
            !FileSystem::Get().MoveFile(info->temporaryPath, info->destination)) {
            log::Error("Failed to rename temporary file from %s to %s", info->temporaryPath, info->destination);
            // The destination does not hold the body, so the caller must not see a success.
            response.code = HTTPResponseCode::FileNotStored;
            RemoveDownloadedFileAsync(info->temporaryPath);
        } else if (!info->destination.IsEmpty() && response.code != HTTPResponseCode::Ok) {
            // Whatever a failed download wrote is no file of the destination's: it goes.
            log::Error("HTTPService::DownloadFile: download of %s failed (code %d)", UrlForLog(info->url),
                       static_cast<int32_t>(response.code));
            RemoveDownloadedFileAsync(info->temporaryPath);
        }
        if (info->callback) info->callback(id, std::move(response));
    }

    // Erases the entry. Returns whether the transport must still be told; sets `fileToDelete`
    // for a download whose reply has already arrived.
    bool Cancel(unsigned id, bool& stopTransport, std::optional<Path>& fileToDelete) {
        std::lock_guard<SpinLock> guard(lock_);
        auto it = requests_.find(id);
        if (it == requests_.end()) return false;
        const RequestInfo& info = it->second;
        stopTransport = !info.responseArrived;
        if (info.responseArrived && !info.destination.IsEmpty()) fileToDelete = info.temporaryPath;
        requests_.erase(it);
        return true;
    }

    std::vector<unsigned> Ids() {
        std::lock_guard<SpinLock> guard(lock_);
        std::vector<unsigned> ids;
        ids.reserve(requests_.size());
        for (const auto& entry : requests_) ids.push_back(entry.first);
        return ids;
    }

    // Null stops replies from reaching the main thread.
    void SetScheduler(IEngineScheduler* scheduler) {
        std::lock_guard<std::mutex> gate(gate_);
        scheduler_ = scheduler;
    }

    bool HasScheduler() {
        std::lock_guard<std::mutex> gate(gate_);
        return scheduler_ != nullptr;
    }

    void Clear() {
        std::lock_guard<SpinLock> guard(lock_);
        requests_.clear();
    }

private:
    std::optional<RequestInfo> Take(unsigned id) {
        std::lock_guard<SpinLock> guard(lock_);
        auto it = requests_.find(id);
        if (it == requests_.end()) return std::nullopt;
        std::optional<RequestInfo> info(std::move(it->second));
        requests_.erase(it);
        return info;
    }

    // No main thread to complete on any more: forget the request and clean up on this thread,
    // as the job system may be gone too.
    void DropLateReply(unsigned id, const std::optional<Path>& temporaryPath) {
        Take(id);
        log::Warn("HTTPService: reply to request %u dropped, the service is shut down", id);
        if (temporaryPath) FileDeleteJob::Execute(*temporaryPath, std::atomic<bool>(false));
    }

    SpinLock lock_;  // guards requests_ and nextLocalId_
    std::unordered_map<unsigned, RequestInfo> requests_;
    unsigned nextLocalId_ = UINT_MAX;
    // Held while a reply is handed to the scheduler, so that once Shutdown has taken the scheduler
    // away no transport thread can still be posting to it.
    std::mutex gate_;
    IEngineScheduler* scheduler_ = nullptr;
};

HTTPService::HTTPService() : table_(std::make_shared<Table>()) {}

HTTPService::~HTTPService() {
    table_->SetScheduler(nullptr);
    table_->Clear();
}

void HTTPService::Init(IEngineScheduler* scheduler) {
    table_->SetScheduler(scheduler);
}

void HTTPService::CancelAllRequests() {
    for (unsigned id : table_->Ids()) CancelRequest(id);
}

void HTTPService::Shutdown() {
    table_->SetScheduler(nullptr);
    for (unsigned id : table_->Ids()) Cancel(id, FileRemoval::Now);
}

bool HTTPService::AcceptsRequests(const char* caller, const HTTPRequest& request,
                                  const HTTPCompletionCallback& callback) {
    if (table_->HasScheduler()) return true;
    log::Error("%s: the service is not running, request for %s refused", caller, UrlForLog(request.GetUrl()));
    if (callback) callback(0, HTTPResponse{{}, HTTPResponseCode::NotSent});
    return false;
}

unsigned HTTPService::SendRequest(const HTTPRequest& request, HTTPCompletionCallback callback) {
    if (!AcceptsRequests("HTTPService::SendRequest", request, callback)) return 0;
    if (!IsWebUrl(request.GetUrl())) {
        log::Error("HTTPService::SendRequest: %s is no http or https address; not sent", UrlForLog(request.GetUrl()));
        return FailAtOnce(RequestInfo{std::move(callback)});
    }
    IHTTPServiceBackend* backend = GetHTTPServiceBackend();
    if (backend == nullptr) {
        log::Error("HTTPService::SendRequest: no transport, request for %s failed", UrlForLog(request.GetUrl()));
        return FailAtOnce(RequestInfo{std::move(callback)});
    }
    unsigned id = backend->SendRequest(request, [table = table_](unsigned replyId, HTTPResponse response) {
        table->OnReply(replyId, std::move(response), std::nullopt);
    });
    table_->Store(id, RequestInfo{std::move(callback)});
    return id;
}

unsigned HTTPService::DownloadFile(const HTTPRequest& request, const Path& destination,
                                   HTTPCompletionCallback callback) {
    if (destination.IsEmpty()) {
        log::Error("HTTPService::DownloadFile: File path is empty!");
        return 0;
    }
    if (!AcceptsRequests("HTTPService::DownloadFile", request, callback)) return 0;
    if (!IsWebUrl(request.GetUrl())) {
        log::Error("HTTPService::DownloadFile: %s is no http or https address; not fetched",
                   UrlForLog(request.GetUrl()));
        return FailAtOnce(RequestInfo{std::move(callback)});
    }
    IHTTPServiceBackend* backend = GetHTTPServiceBackend();
    if (backend == nullptr) {
        log::Error("HTTPService::DownloadFile: no transport, download of %s failed", UrlForLog(request.GetUrl()));
        return FailAtOnce(RequestInfo{std::move(callback)});
    }
    const Path temporaryPath = CreateTemporaryFile(destination);
    if (temporaryPath.IsEmpty()) return FailAtOnce(RequestInfo{std::move(callback)});
    RequestInfo info{std::move(callback), false, destination, temporaryPath, request.GetUrl()};
    unsigned id = backend->DownloadFile(request, temporaryPath,
                                        [table = table_, temporaryPath](unsigned replyId, HTTPResponse response) {
                                            table->OnReply(replyId, std::move(response), temporaryPath);
                                        });
    table_->Store(id, std::move(info));
    return id;
}

unsigned HTTPService::FailAtOnce(RequestInfo info) {
    unsigned id = table_->StoreAnswered(std::move(info));
    // Nothing was written anywhere, so there is no temporary file to clean up.
    table_->OnReply(id, HTTPResponse{{}, HTTPResponseCode::NotSent}, std::nullopt);
    return id;
}

void HTTPService::CancelRequest(unsigned requestId) {
    Cancel(requestId, FileRemoval::InTheBackground);
}

void HTTPService::Cancel(unsigned requestId, FileRemoval removal) {
    bool stopTransport = false;
    std::optional<Path> fileToDelete;
    if (!table_->Cancel(requestId, stopTransport, fileToDelete)) return;
    if (fileToDelete && removal == FileRemoval::Now) {
        FileDeleteJob::Execute(*fileToDelete, std::atomic<bool>(false));
    } else if (fileToDelete) {
        RemoveDownloadedFileAsync(*fileToDelete);
    }
    // Told outside the table's lock: a transport may wait in Cancel for a thread that is just
    // reporting this request's reply, which needs the lock.
    if (stopTransport) {
        if (IHTTPServiceBackend* backend = GetHTTPServiceBackend()) backend->Cancel(requestId);
    }
}

bool HTTPService::IsOnline() {
    IHTTPServiceBackend* backend = GetHTTPServiceBackend();
    return backend != nullptr && backend->IsOnline();
}

void HTTPService::RemoveDownloadedFileAsync(const Path& path) {
    IJobSystem* jobs = JobSystem::Get();
    JobHandle handle = jobs->Add<FileDeleteJob>(jobs->GetDefaultJobQueue(2), path, [](int32_t, bool) {});
    if (handle.IsValid()) {
        handle.Release();
        return;
    }
    // The job system is not running: a temporary file must not outlive its request.
    FileDeleteJob::Execute(path, std::atomic<bool>(false));
}

}  // namespace talvo
