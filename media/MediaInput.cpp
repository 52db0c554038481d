/*
 * Feeds FFmpeg from either an owned file or a borrowed byte span, through a custom AVIOContext
 * whose Read and Seek callbacks branch on which of the two is set. OpenFormat builds that I/O
 * context once per input. It runs the RIFF INFO size check through ReadAt before FFmpeg sees the
 * data, then opens the container with nested opens refused and the optional cancel flag installed
 * as the interrupt callback. FFmpeg's log lines pass through a rate-limited forwarder that also
 * keeps this thread's latest error for LastFfmpegError.
 */
#include "media/MediaInput.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <mutex>

#include "foundation/fs/FilePosix.h"
#include "foundation/log/Log.h"
#include "media/RiffInfoCheck.h"

namespace talvo::media {
namespace {

// The buffer FFmpeg reads through; it comes from av_malloc because the I/O context takes it over.
constexpr int kIOBufferSize = 32768;

// At most this many of FFmpeg's lines per second reach the log; a damaged file can make its
// decoder complain about every packet.
constexpr int kFfmpegLinesPerSecond = 20;

// Per thread, so an open on one thread never reports another thread's error; OpenFormat clears it
// first.
thread_local std::string lastError;

void ForwardFfmpegLog(void* avClass, int level, const char* format, va_list args) {
    // Only warnings and worse pass, since FFmpeg's level numbers rise as severity falls.
    if (level > AV_LOG_WARNING) return;
    static std::mutex mutex;
    static std::chrono::steady_clock::time_point windowStart;
    static int linesInWindow = 0;
    static int leftOut = 0;
    char line[1024] = {};
    int prefix = 1;
    // prefix is in and out state for FFmpeg's line formatting; starting at 1 asks for the context
    // prefix on this line.
    av_log_format_line2(avClass, level, format, args, line, sizeof(line), &prefix);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.empty()) return;
    // Recorded before the rate limit, so the error is kept even when its line is dropped.
    if (level <= AV_LOG_ERROR) lastError = text;
    int dropped = 0;
    {
        const std::lock_guard lock(mutex);
        const auto now = std::chrono::steady_clock::now();
        // Fixed one-second windows: the first line after a window closes starts a new one and
        // carries the count left out of the last one. For example, 25 lines in one second log 20,
        // and the next line after it logs a note of 5 left out.
        if (now - windowStart >= std::chrono::seconds(1)) {
            windowStart = now;
            linesInWindow = 0;
            dropped = leftOut;
            leftOut = 0;
        }
        if (++linesInWindow > kFfmpegLinesPerSecond) {
            ++leftOut;
            return;
        }
    }
    // Logged outside the lock, so a slow log does not hold back other threads.
    if (dropped > 0) log::Debug("ForwardFfmpegLog: %d further messages were left out", dropped);
    log::Debug("ForwardFfmpegLog: %s", text);
}

// A demuxer that would open another file or URL (a playlist, a reference movie) gets nothing.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char* url, int, AVDictionary**) {
    log::Warn("MediaInput: the medium refers to %s, which is not opened", url != nullptr ? url : "another file");
    return AVERROR(EPERM);
}

// FFmpeg polls this during blocking work; a nonzero result makes that work give up.
int IsCancelled(void* opaque) {
    return static_cast<const std::atomic<bool>*>(opaque)->load(std::memory_order_relaxed) ? 1 : 0;
}

}  // namespace

void RouteFfmpegLog() {
    static std::once_flag once;
    // Installs the callback once for the process, however many inputs are opened.
    std::call_once(once, [] { av_log_set_callback(&ForwardFfmpegLog); });
}

std::string LastFfmpegError() { return lastError; }

MediaInput::~MediaInput() {
    if (io_ != nullptr) {
        // The buffer is freed on its own, as avio_context_free leaves it; it is taken from io_
        // because FFmpeg may have replaced the one given.
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
}

std::unique_ptr<MediaInput> MediaInput::FromFile(const std::string& path) {
    std::unique_ptr<File> file = FilePosix::Open(path, FileOpenMode::FS_READ);
    if (file == nullptr) return nullptr;
    std::unique_ptr<MediaInput> input(new MediaInput());
    input->file_ = std::move(file);
    return input;
}

std::unique_ptr<MediaInput> MediaInput::FromMemory(std::span<const uint8_t> bytes) {
    std::unique_ptr<MediaInput> input(new MediaInput());
    input->bytes_ = bytes;
    return input;
}

// Returns the bytes read or an FFmpeg error code; a read of zero bytes is reported as AVERROR_EOF
// rather than 0.
int MediaInput::Read(void* opaque, uint8_t* buffer, int size) {
    auto* self = static_cast<MediaInput*>(opaque);
    if (self->file_ != nullptr) {
        const int32_t n = self->file_->Read(buffer, size);
        if (n < 0) return AVERROR(EIO);
        return n == 0 ? AVERROR_EOF : n;
    }
    // Memory source: copies at most size bytes from position_ and advances it by the count.
    const int64_t left = static_cast<int64_t>(self->bytes_.size()) - self->position_;
    if (left <= 0) return AVERROR_EOF;
    const int n = static_cast<int>(std::min<int64_t>(left, size));
    std::memcpy(buffer, self->bytes_.data() + self->position_, static_cast<size_t>(n));
    self->position_ += n;
    return n;
}

int64_t MediaInput::Seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<MediaInput*>(opaque);
    if (self->file_ != nullptr) {
        // AVSEEK_SIZE asks only for the total size; AVSEEK_FORCE is masked off before the origin
        // is chosen.
        if ((whence & AVSEEK_SIZE) != 0) return self->file_->GetSize();
        switch (whence & ~AVSEEK_FORCE) {
            case SEEK_SET: return self->file_->Seek(offset, SeekOrigin::Begin);
            case SEEK_CUR: return self->file_->Seek(offset, SeekOrigin::Current);
            case SEEK_END: return self->file_->Seek(offset, SeekOrigin::End);
            default: return AVERROR(EINVAL);
        }
    }
    const auto size = static_cast<int64_t>(self->bytes_.size());
    if ((whence & AVSEEK_SIZE) != 0) return size;
    int64_t target = offset;
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: break;
        case SEEK_CUR: target = self->position_ + offset; break;
        case SEEK_END: target = size + offset; break;
        default: return AVERROR(EINVAL);
    }
    // A seek may land exactly at the end, where the next read gives EOF, but not past it: with
    // size 100, SEEK_END with offset 0 gives 100 and offset 1 fails.
    if (target < 0 || target > size) return AVERROR(EINVAL);
    self->position_ = target;
    return target;
}

int64_t MediaInput::Size() const {
    return file_ != nullptr ? file_->GetSize() : static_cast<int64_t>(bytes_.size());
}

bool MediaInput::ReadAt(int64_t offset, uint8_t* out, int64_t size) {
    if (offset < 0 || size < 0) return false;
    if (file_ == nullptr) {
        // Bounded by the span, so the copy stays inside the borrowed bytes.
        if (offset + size > static_cast<int64_t>(bytes_.size())) return false;
        std::memcpy(out, bytes_.data() + offset, static_cast<size_t>(size));
        return true;
    }
    // FFmpeg reads on from where the file stood.
    const int64_t was = file_->Tell();
    // The old position is restored even when the read failed; success needs both the read and the
    // restore.
    const bool read = file_->Seek(offset, SeekOrigin::Begin) == offset &&
                      file_->Read(out, static_cast<int32_t>(size)) == static_cast<int32_t>(size);
    return file_->Seek(was, SeekOrigin::Begin) == was && read;
}

int MediaInput::OpenFormat(AVFormatContext** format, const std::string& name, const std::atomic<bool>* cancel) {
    RouteFfmpegLog();
    lastError.clear();
    *format = nullptr;
    // The I/O context survives between opens, so a second OpenFormat on this input reuses it.
    if (io_ == nullptr) {
        auto* buffer = static_cast<uint8_t*>(av_malloc(kIOBufferSize));
        if (buffer == nullptr) return AVERROR(ENOMEM);
        io_ = avio_alloc_context(buffer, kIOBufferSize, 0, this, &MediaInput::Read, nullptr, &MediaInput::Seek);
        if (io_ == nullptr) {
            av_free(buffer);
            return AVERROR(ENOMEM);
        }
    }
    // Runs before avformat_open_input, so a file with an oversized INFO entry is refused before
    // FFmpeg allocates for that entry.
    const std::string oversized = FindOversizedRiffInfo(
        [this](int64_t offset, uint8_t* out, int64_t size) { return ReadAt(offset, out, size); }, Size());
    if (!oversized.empty()) {
        log::Error("MediaInput: %s is refused: %s", name, oversized);
        return AVERROR_INVALIDDATA;
    }
    AVFormatContext* context = avformat_alloc_context();
    if (context == nullptr) return AVERROR(ENOMEM);
    context->pb = io_;
    // Marks the I/O as the caller's, so closing the format context leaves io_ for this object's
    // destructor.
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Any open that FFmpeg attempts on its own goes through RefuseNestedOpen and fails with EPERM.
    context->io_open = &RefuseNestedOpen;
    if (cancel != nullptr) {
        context->interrupt_callback.callback = &IsCancelled;
        context->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(cancel);
    }
    // The name only helps FFmpeg guess the container from its extension.
    const int result = avformat_open_input(&context, name.c_str(), nullptr, nullptr);
    if (result < 0) return result;  // the context is freed on failure
    *format = context;
    return 0;
}

void MediaInput::CloseFormat(AVFormatContext** format) { avformat_close_input(format); }

}  // namespace talvo::media
