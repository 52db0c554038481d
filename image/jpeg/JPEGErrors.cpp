#include "image/jpeg/JPEGErrors.h"

#include "foundation/log/Log.h"

namespace talvo::JPEG {
namespace {

void OutputMessage(j_common_ptr cinfo) {
    char buffer[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, buffer);
    log::Warn("JPEG: %s", buffer);
}

[[noreturn]] void ErrorExit(j_common_ptr cinfo) {
    (*cinfo->err->output_message)(cinfo);
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

}  // namespace

jpeg_error_mgr* InitErrorManager(ErrorManager& manager) {
    jpeg_error_mgr* err = jpeg_std_error(&manager.pub);
    err->error_exit = ErrorExit;
    err->output_message = OutputMessage;
    return err;
}

}  // namespace talvo::JPEG
