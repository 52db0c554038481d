#include "image/codecs/DecodeAhead.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "foundation/base/LargeBuffer.h"
#include "foundation/log/Log.h"
#include "image/codecs/ImageRegistry.h"

namespace talvo::image {
namespace {

// Chunks of about a megabyte, 8 of them: the reader's work on the rows comes in bursts (a row
// of tiles finished, a step of a smaller level made), and the queue lets the decoder go on
// through them. The bursts take a few milliseconds, a few hundred rows of decoding at most; a
// deeper queue only adds to the memory a huge picture takes.
constexpr size_t kChunkBytes = size_t{1} << 20;
constexpr size_t kChunkCount = 8;

struct Chunk {
    uint8_t* bytes = nullptr;
    size_t rows = 0;
};

// Everything the two threads share, under one mutex.
class RowChannel {
public:
    // Decoder side. False when there is no memory for the queue.
    bool PutInfo(const ImageFileInfo& info) {
        std::lock_guard lock(mutex_);
        info_ = info;
        const size_t rowBytes = static_cast<size_t>(info.width) * 4;
        rowsPerChunk_ = std::max<size_t>(1, kChunkBytes / std::max<size_t>(rowBytes, 1));
        const size_t chunkSize = rowBytes * rowsPerChunk_;
        try {
            storage_.resize(chunkSize * kChunkCount);
        } catch (const std::bad_alloc&) {
            log::Error("LoadImageProgressiveAhead: no memory for the rows of a %d x %d image", info.width, info.height);
            // The reader hears nothing of the picture, and the load fails.
            info_.reset();
            noMemory_ = true;
            return false;
        }
        for (size_t c = 0; c < kChunkCount; ++c) free_.push_back({.bytes = storage_.data() + c * chunkSize, .rows = 0});
        rowBytes_ = rowBytes;
        changed_.notify_all();
        return true;
    }

    // False once the reader wants no more rows.
    bool PutRow(const uint8_t* row) {
        if (rowBytes_ == 0) return false;  // no queue
        if (!filling_) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopped_ || !free_.empty(); });
            if (stopped_) return false;
            filling_ = free_.back();
            free_.pop_back();
        } else if (stopped_.load(std::memory_order_relaxed)) {
            return false;
        }
        std::memcpy(filling_->bytes + filling_->rows * rowBytes_, row, rowBytes_);
        if (++filling_->rows == rowsPerChunk_) Send();
        return true;
    }

    void Finish(bool result) {
        if (filling_ && filling_->rows > 0) Send();
        std::lock_guard lock(mutex_);
        finished_ = true;
        result_ = result && !noMemory_;
        changed_.notify_all();
    }

    // Reader side: runs the callbacks until the decoder finished or they stop it; returns the
    // decoder's result.
    bool Deliver(ImageLoaderCallbacks& callbacks) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return info_.has_value() || finished_; });
        if (info_.has_value()) {
            const ImageFileInfo info = *info_;
            lock.unlock();
            const bool more = callbacks.OnImageInfo(info);
            lock.lock();
            if (!more) Stop();
        }
        while (true) {
            changed_.wait(lock, [this] { return !full_.empty() || finished_; });
            if (full_.empty()) return result_;
            Chunk chunk = full_.front();
            full_.pop_front();
            if (!stopped_) {
                lock.unlock();
                bool more = true;
                for (size_t r = 0; r < chunk.rows && more; ++r) more = callbacks.OnRows(chunk.bytes + r * rowBytes_);
                lock.lock();
                if (!more) Stop();
            }
            chunk.rows = 0;
            free_.push_back(chunk);
            changed_.notify_all();
        }
    }

private:
    void Send() {
        std::lock_guard lock(mutex_);
        full_.push_back(*filling_);
        filling_.reset();
        changed_.notify_all();
    }
    // With the mutex held.
    void Stop() {
        stopped_ = true;
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<ImageFileInfo> info_;
    size_t rowBytes_ = 0;
    size_t rowsPerChunk_ = 1;
    std::vector<uint8_t, LargeBufferAllocator<uint8_t>> storage_;  // every chunk's rows
    std::deque<Chunk> full_;
    std::vector<Chunk> free_;
    std::atomic<bool> stopped_{false};
    bool finished_ = false;
    bool result_ = false;
    bool noMemory_ = false;
    // The decoder's own: the chunk it is filling.
    std::optional<Chunk> filling_;
};

class DecoderSide final : public ImageLoaderCallbacks {
public:
    explicit DecoderSide(RowChannel& channel) : channel_(channel) {}
    bool OnImageInfo(const ImageFileInfo& info) override { return channel_.PutInfo(info); }
    bool OnRows(const uint8_t* row) override { return channel_.PutRow(row); }

private:
    RowChannel& channel_;
};

}  // namespace

bool LoadImageProgressiveAhead(const Path& path, ImageLoaderCallbacks& callbacks) {
    RowChannel channel;
    std::thread decoder;
    try {
        decoder = std::thread([&channel, &path] {
            DecoderSide side(channel);
            channel.Finish(LoadImageProgressive(path, side));
        });
    } catch (const std::system_error& error) {
        log::Warn("LoadImageProgressiveAhead: no thread to decode on (%s); decoding on this one", error.what());
        return LoadImageProgressive(path, callbacks);
    }
    const bool result = channel.Deliver(callbacks);
    decoder.join();
    return result;
}

}  // namespace talvo::image
