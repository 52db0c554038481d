/*
 * Supplies the handlers that InitErrorManager puts into libjpeg's standard manager; casting
 * cinfo->err to ErrorManager holds because pub is its first member.
 */
#include "image/jpeg/JPEGErrors.h"

#include <jerror.h>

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
    // Unwinds to the setjmp of the operation that installed this manager, whose jump branch then
    // tears the libjpeg object down.
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

void EmitMessage(j_common_ptr cinfo, int level) {
    auto* manager = reinterpret_cast<ErrorManager*>(cinfo->err);
    // Negative levels are warnings; only the end-of-file one is remembered, and the standard
    // handler then runs as usual.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) manager->endedEarly = true;
    manager->standardEmit(cinfo, level);
}

}  // namespace

jpeg_error_mgr* InitErrorManager(ErrorManager& manager) {
    jpeg_error_mgr* err = jpeg_std_error(&manager.pub);
    err->error_exit = ErrorExit;
    err->output_message = OutputMessage;
    manager.endedEarly = false;
    manager.standardEmit = err->emit_message;
    err->emit_message = EmitMessage;
    return err;
}

}  // namespace talvo::JPEG
