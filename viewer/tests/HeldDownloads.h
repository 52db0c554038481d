#pragma once
// An HTTP service that takes every download and never finishes one, published while it lives: what
// a slow network looks like to the views, frozen mid-download.

#include "foundation/http/IHTTPService.h"

namespace talvo::viewer::testing {

class HeldDownloads final : public IHTTPService {
public:
    HeldDownloads() : previous_(GetHTTPService()) { SetHTTPService(this); }
    ~HeldDownloads() override { SetHTTPService(previous_); }
    HeldDownloads(const HeldDownloads&) = delete;
    HeldDownloads& operator=(const HeldDownloads&) = delete;

    unsigned SendRequest(const HTTPRequest&, HTTPCompletionCallback) override { return ++lastId_; }
    unsigned DownloadFile(const HTTPRequest&, const Path&, HTTPCompletionCallback) override { return ++lastId_; }
    void CancelRequest(unsigned) override {}
    bool IsOnline() override { return true; }

private:
    IHTTPService* previous_;
    unsigned lastId_ = 0;
};

}  // namespace talvo::viewer::testing
