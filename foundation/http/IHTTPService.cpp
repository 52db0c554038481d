/*
 * Holds the published HTTP service in one file-level pointer, null until SetHTTPService stores
 * one.
 */
#include "foundation/http/IHTTPService.h"

namespace talvo {
namespace {

IHTTPService* publishedService = nullptr;

}  // namespace

IHTTPService* GetHTTPService() {
    return publishedService;
}

void SetHTTPService(IHTTPService* service) {
    publishedService = service;
}

}  // namespace talvo
