#include "media/video/MediaSource.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "foundation/log/Log.h"

namespace talvo::media {

namespace {

constexpr AVRational kTicks{1, 10000000};
// Packets of the other stream parked while one stream is read; beyond this the oldest go (a
// stream nobody reads, such as the sound of a player that is paused for long).
constexpr size_t kMaxParkedPackets = 4096;
constexpr size_t kFramePoolSize = 8;

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

}  // namespace

struct MediaSource::Stream {
    ~Stream() {
        for (AVPacket* packet : parked) av_packet_free(&packet);
        avcodec_free_context(&codec);
    }

    int index = -1;
    AVStream* stream = nullptr;
    AVCodecContext* codec = nullptr;
    std::deque<AVPacket*> parked;
    bool drainSent = false;  // the null packet that drains the decoder went in
    bool droppedLogged = false;
};

struct MediaSource::Impl {
    ~Impl() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        sws_freeContext(sws);
        swr_free(&swr);
        avformat_close_input(&format);
    }

    AVFormatContext* format = nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    SwsContext* sws = nullptr;
    SwrContext* swr = nullptr;
    AudioFormat audioFormat;
    int64_t startTicks = 0;
    bool demuxEnded = false;
    std::mutex poolMutex;  // frames come back from the player's thread
    std::vector<std::unique_ptr<VideoFrame>> pool;
};

namespace {

AVCodecContext* OpenDecoder(AVStream* stream) {
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (decoder == nullptr) return nullptr;
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    if (codec == nullptr) return nullptr;
    codec->pkt_timebase = stream->time_base;
    codec->thread_count = 0;  // as many as the decoder finds useful
    if (avcodec_parameters_to_context(codec, stream->codecpar) < 0 || avcodec_open2(codec, decoder, nullptr) < 0) {
        avcodec_free_context(&codec);
        return nullptr;
    }
    return codec;
}

// The first stream of the type; a picture attached to a sound file is no video.
int FindFirstStream(AVFormatContext* format, AVMediaType type) {
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        if (stream->codecpar->codec_type != type) continue;
        if (type == AVMEDIA_TYPE_VIDEO && (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0) continue;
        return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

MediaSource::MediaSource() : impl_(std::make_unique<Impl>()) {}

MediaSource::~MediaSource() {
    video_.reset();
    audio_.reset();
    impl_.reset();
}

std::unique_ptr<MediaSource> MediaSource::Open(const std::string& path, OpenError& error, std::string& message) {
    std::unique_ptr<MediaSource> source(new MediaSource());
    Impl& impl = *source->impl_;
    int result = avformat_open_input(&impl.format, path.c_str(), nullptr, nullptr);
    if (result >= 0) result = avformat_find_stream_info(impl.format, nullptr);
    if (result < 0) {
        error = OpenError::CannotOpen;
        message = ErrorText(result);
        return nullptr;
    }
    const int videoIndex = FindFirstStream(impl.format, AVMEDIA_TYPE_VIDEO);
    if (videoIndex < 0) {
        error = OpenError::NoVideoStream;
        message = ErrorText(AVERROR_STREAM_NOT_FOUND);
        return nullptr;
    }
    auto video = std::make_unique<Stream>();
    video->index = videoIndex;
    video->stream = impl.format->streams[videoIndex];
    video->codec = OpenDecoder(video->stream);
    if (video->codec == nullptr || video->codec->width <= 0 || video->codec->height <= 0) {
        error = OpenError::NoVideoDecoder;
        message = ErrorText(AVERROR_DECODER_NOT_FOUND);
        return nullptr;
    }
    if (video->codec->width > kMaxPictureSide || video->codec->height > kMaxPictureSide) {
        error = OpenError::TooLarge;
        message = std::to_string(video->codec->width) + "x" + std::to_string(video->codec->height);
        return nullptr;
    }
    source->width_ = video->codec->width;
    source->height_ = video->codec->height;
    source->video_ = std::move(video);
    // Times count from the first picture: a sound track may start a little earlier (an encoder's
    // priming samples) without moving the pictures off their frame times.
    const AVStream* pictures = source->video_->stream;
    if (pictures->start_time != AV_NOPTS_VALUE) {
        impl.startTicks = av_rescale_q(pictures->start_time, pictures->time_base, kTicks);
    } else if (impl.format->start_time != AV_NOPTS_VALUE) {
        impl.startTicks = av_rescale_q(impl.format->start_time, AV_TIME_BASE_Q, kTicks);
    }
    source->duration_ = impl.format->duration != AV_NOPTS_VALUE && impl.format->duration > 0
                            ? av_rescale_q(impl.format->duration, AV_TIME_BASE_Q, kTicks)
                            : 0;
    error = OpenError::None;
    return source;
}

bool MediaSource::SelectAudio(const AudioFormat& format) {
    audio_.reset();
    swr_free(&impl_->swr);
    const int index = FindFirstStream(impl_->format, AVMEDIA_TYPE_AUDIO);
    if (index < 0) return false;
    auto audio = std::make_unique<Stream>();
    audio->index = index;
    audio->stream = impl_->format->streams[index];
    audio->codec = OpenDecoder(audio->stream);
    if (audio->codec == nullptr || audio->codec->sample_rate <= 0) return false;
    AVChannelLayout in{};
    if (audio->codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&in, std::max(audio->codec->ch_layout.nb_channels, 1));
    } else if (av_channel_layout_copy(&in, &audio->codec->ch_layout) < 0) {
        return false;
    }
    AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
    const int made = swr_alloc_set_opts2(&impl_->swr, &out, AV_SAMPLE_FMT_FLT, format.sampleRate, &in,
                                         audio->codec->sample_fmt, audio->codec->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    if (made < 0 || swr_init(impl_->swr) < 0) {
        log::Error("MediaSource::SelectAudio: cannot convert the sound to the engine's format");
        swr_free(&impl_->swr);
        return false;
    }
    impl_->audioFormat = format;
    audio_ = std::move(audio);
    return true;
}

bool MediaSource::CanSeek() const {
    const AVIOContext* io = impl_->format->pb;
    return io != nullptr && (io->seekable & AVIO_SEEKABLE_NORMAL) != 0;
}

bool MediaSource::ReadPacketFor(Stream& stream) {
    // A packet parked by the other stream's reads comes first.
    if (!stream.parked.empty()) {
        AVPacket* packet = stream.parked.front();
        stream.parked.pop_front();
        const int result = avcodec_send_packet(stream.codec, packet);
        av_packet_free(&packet);
        if (result < 0 && result != AVERROR(EAGAIN)) log::Warn("MediaSource: a damaged packet was skipped: %s", ErrorText(result));
        return true;
    }
    while (!impl_->demuxEnded) {
        AVPacket* packet = impl_->packet;
        if (av_read_frame(impl_->format, packet) < 0) {
            impl_->demuxEnded = true;
            break;
        }
        Stream* other = stream.index == (video_ ? video_->index : -1) ? audio_.get() : video_.get();
        if (packet->stream_index == stream.index) {
            const int result = avcodec_send_packet(stream.codec, packet);
            av_packet_unref(packet);
            if (result < 0 && result != AVERROR(EAGAIN)) log::Warn("MediaSource: a damaged packet was skipped: %s", ErrorText(result));
            return true;
        }
        if (other != nullptr && packet->stream_index == other->index) {
            if (other->parked.size() >= kMaxParkedPackets) {
                AVPacket* oldest = other->parked.front();
                other->parked.pop_front();
                av_packet_free(&oldest);
                if (!other->droppedLogged) log::Warn("MediaSource: packets of an unread stream were dropped");
                other->droppedLogged = true;
            }
            AVPacket* parked = av_packet_alloc();
            av_packet_move_ref(parked, packet);
            other->parked.push_back(parked);
            continue;
        }
        av_packet_unref(packet);
    }
    // The file is read to its end: a null packet drains what the decoder still holds.
    if (stream.drainSent) return false;
    stream.drainSent = true;
    avcodec_send_packet(stream.codec, nullptr);
    return true;
}

int MediaSource::ReceiveFrame(Stream& stream, SampleFlags& flags) {
    for (;;) {
        const int result = avcodec_receive_frame(stream.codec, impl_->frame);
        if (result == 0) return 0;
        if (result == AVERROR_EOF) {
            flags |= SampleFlags::EndOfStream;
            return result;
        }
        if (result != AVERROR(EAGAIN)) {
            log::Error("MediaSource: decoding stream %d failed: %s", stream.index, ErrorText(result));
            flags |= SampleFlags::Error;
            return result;
        }
        if (!ReadPacketFor(stream)) {
            flags |= SampleFlags::EndOfStream;
            return AVERROR_EOF;
        }
    }
}

namespace {

int64_t FrameTicks(const AVFrame* frame, const AVStream* stream, int64_t startTicks) {
    int64_t timestamp = frame->best_effort_timestamp;
    if (timestamp == AV_NOPTS_VALUE) timestamp = frame->pts;
    if (timestamp == AV_NOPTS_VALUE) return 0;
    return av_rescale_q(timestamp, stream->time_base, kTicks) - startTicks;
}

}  // namespace

std::unique_ptr<VideoFrame> MediaSource::ReadVideo(SampleFlags& flags) {
    flags = SampleFlags::None;
    if (ReceiveFrame(*video_, flags) != 0) return nullptr;
    AVFrame* decoded = impl_->frame;
    impl_->sws = sws_getCachedContext(impl_->sws, decoded->width, decoded->height,
                                      static_cast<AVPixelFormat>(decoded->format), width_, height_, AV_PIX_FMT_RGBA,
                                      SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (impl_->sws == nullptr) {
        log::Error("MediaSource: cannot convert frames of pixel format %d", decoded->format);
        av_frame_unref(decoded);
        flags |= SampleFlags::Error;
        return nullptr;
    }
    std::unique_ptr<VideoFrame> frame;
    std::unique_lock poolLock(impl_->poolMutex);
    if (!impl_->pool.empty()) {
        frame = std::move(impl_->pool.back());
        impl_->pool.pop_back();
    } else {
        frame = std::make_unique<VideoFrame>();
    }
    poolLock.unlock();
    frame->width = width_;
    frame->height = height_;
    frame->pixels.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
    uint8_t* planes[4] = {frame->pixels.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {width_ * 4, 0, 0, 0};
    sws_scale(impl_->sws, decoded->data, decoded->linesize, 0, decoded->height, planes, strides);
    frame->time = FrameTicks(decoded, video_->stream, impl_->startTicks);
    av_frame_unref(decoded);
    return frame;
}

std::unique_ptr<AudioSamples> MediaSource::ReadAudio(SampleFlags& flags) {
    flags = SampleFlags::None;
    if (audio_ == nullptr) {
        flags |= SampleFlags::EndOfStream;
        return nullptr;
    }
    if (ReceiveFrame(*audio_, flags) != 0) return nullptr;
    AVFrame* decoded = impl_->frame;
    auto samples = std::make_unique<AudioSamples>();
    const int capacity = swr_get_out_samples(impl_->swr, decoded->nb_samples);
    samples->samples.resize(static_cast<size_t>(std::max(capacity, 0)) * 2);
    uint8_t* out = reinterpret_cast<uint8_t*>(samples->samples.data());
    const int frames = swr_convert(impl_->swr, &out, capacity, const_cast<const uint8_t**>(decoded->extended_data),
                                   decoded->nb_samples);
    samples->samples.resize(static_cast<size_t>(std::max(frames, 0)) * 2);
    samples->time = FrameTicks(decoded, audio_->stream, impl_->startTicks);
    samples->duration = impl_->audioFormat.sampleRate > 0
                            ? static_cast<int64_t>(std::max(frames, 0)) * 10000000 / impl_->audioFormat.sampleRate
                            : 0;
    av_frame_unref(decoded);
    return samples;
}

bool MediaSource::Seek(int64_t ticks) {
    const int64_t target = av_rescale_q(ticks + impl_->startTicks, kTicks, AV_TIME_BASE_Q);
    // The key frame at or before the target: the frames up to it are decoded and skipped.
    const int result = avformat_seek_file(impl_->format, -1, INT64_MIN, target, target, AVSEEK_FLAG_BACKWARD);
    if (result < 0) {
        log::Error("MediaDecoder::SetPosition: seeking the file failed: %s", ErrorText(result));
        return false;
    }
    impl_->demuxEnded = false;
    for (Stream* stream : {video_.get(), audio_.get()}) {
        if (stream == nullptr) continue;
        avcodec_flush_buffers(stream->codec);
        for (AVPacket* packet : stream->parked) av_packet_free(&packet);
        stream->parked.clear();
        stream->drainSent = false;
    }
    return true;
}

void MediaSource::Recycle(std::unique_ptr<VideoFrame> frame) {
    const std::lock_guard lock(impl_->poolMutex);
    if (frame != nullptr && impl_->pool.size() < kFramePoolSize) impl_->pool.push_back(std::move(frame));
}

}  // namespace talvo::media
