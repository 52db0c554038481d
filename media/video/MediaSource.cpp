#include "media/video/MediaSource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "foundation/log/Log.h"
#include "media/MediaInput.h"

namespace talvo::media {

namespace {

constexpr AVRational kTicks{1, 10000000};
// Packets of the other stream parked while one stream is read; beyond this the oldest go (a
// stream nobody reads, such as the sound of a player that is paused for long).
constexpr size_t kMaxParkedPackets = 4096;
// Frames kept for reuse beyond the four the decoder queues and the one each side holds.
constexpr size_t kFramePoolSize = 2;
// Pictures this large decode on two threads: each frame thread holds pictures of its own.
constexpr int64_t kManyThreadsPixelLimit = 3840 * 2160;

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

bool IsFullRangeFormat(int format) {
    switch (format) {
        case AV_PIX_FMT_YUVJ420P:
        case AV_PIX_FMT_YUVJ422P:
        case AV_PIX_FMT_YUVJ444P:
        case AV_PIX_FMT_YUVJ440P:
        case AV_PIX_FMT_YUVJ411P:
            return true;
        default:
            return false;
    }
}

// The picture size FFmpeg refused while opening, as "WxH", when the open failed for that: its
// error code then names something else (a Y4M header of 16384 x 16384, or of 0 x 0, fails with
// EBUSY). The error says whether the size was too large or no size at all.
bool RefusedPictureSize(std::string& size, MediaSource::OpenError& error) {
    const std::string text = LastFfmpegError();
    const size_t at = text.find("Picture size ");
    int width = 0;
    int height = 0;
    if (at == std::string::npos || std::sscanf(text.c_str() + at, "Picture size %dx%d", &width, &height) != 2) {
        return false;
    }
    size = std::to_string(width) + "x" + std::to_string(height);
    error = width > MediaSource::kMaxPictureSide || height > MediaSource::kMaxPictureSide
                ? MediaSource::OpenError::TooLarge
                : MediaSource::OpenError::BadPictureSize;
    return true;
}

// Clockwise quarter turns that stand the stream's pictures upright, from its display matrix.
int32_t QuarterTurns(const AVStream* stream) {
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (matrix == nullptr) return 0;
    const double degrees = -av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isnan(degrees)) return 0;
    const long turns = std::lround(degrees / 90.0);
    return static_cast<int32_t>(((turns % 4) + 4) % 4);
}

// Copies `source` (width x height RGBA) into `target` turned clockwise by `turns` quarter turns.
void TurnPicture(const uint32_t* source, int32_t width, int32_t height, int32_t turns, uint32_t* target) {
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* row = source + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int32_t x = 0; x < width; ++x) {
            size_t at = 0;
            switch (turns) {
                case 1: at = static_cast<size_t>(x) * static_cast<size_t>(height) + static_cast<size_t>(height - 1 - y); break;
                case 2: at = static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(width - 1 - x); break;
                default: at = static_cast<size_t>(width - 1 - x) * static_cast<size_t>(height) + static_cast<size_t>(y); break;
            }
            target[at] = row[x];
        }
    }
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
        MediaInput::CloseFormat(&format);
    }

    std::unique_ptr<MediaInput> input;  // outlives the format context that reads it
    AVFormatContext* format = nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    SwsContext* sws = nullptr;
    // What the converter was last set up for: pictures of this size and format, in this colour.
    int swsWidth = 0;
    int swsHeight = 0;
    int swsFormat = -1;
    int swsColourSpace = -1;
    bool swsFullRange = false;
    // The converter's output before it is turned upright.
    int32_t convertWidth = 0;
    int32_t convertHeight = 0;
    std::vector<uint8_t> unturned;
    SwrContext* swr = nullptr;
    // What the sound converter was set up for; frames of another format are skipped.
    int swrFormat = -1;
    int swrRate = 0;
    int swrChannels = 0;
    AudioFormat audioFormat;
    int64_t startTicks = 0;
    bool demuxEnded = false;
    bool canSeek = false;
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
    const int64_t pixels = static_cast<int64_t>(stream->codecpar->width) * stream->codecpar->height;
    codec->thread_count = pixels > kManyThreadsPixelLimit ? 2 : 0;  // 0: as many as the decoder finds useful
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

// The container's duration, else the longest a stream states (a file written to a pipe may state
// neither; the player then learns it at the end of the stream).
int64_t DurationTicks(const AVFormatContext* format) {
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
        return av_rescale_q(format->duration, AV_TIME_BASE_Q, kTicks);
    }
    int64_t longest = 0;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        if (stream->duration == AV_NOPTS_VALUE || stream->duration <= 0) continue;
        longest = std::max(longest, av_rescale_q(stream->duration, stream->time_base, kTicks));
    }
    return longest;
}

}  // namespace

MediaSource::MediaSource() : impl_(std::make_unique<Impl>()) {}

MediaSource::~MediaSource() {
    video_.reset();
    audio_.reset();
    impl_.reset();
}

std::unique_ptr<MediaSource> MediaSource::Open(const std::string& path, OpenError& error, std::string& message,
                                               const Options& options) {
    std::unique_ptr<MediaInput> input = MediaInput::FromFile(path);
    if (input == nullptr) {
        error = OpenError::CannotOpen;
        message = "not a regular file that can be read:";
        return nullptr;
    }
    return OpenInput(std::move(input), path, error, message, options);
}

std::unique_ptr<MediaSource> MediaSource::OpenMemory(std::span<const uint8_t> bytes, OpenError& error,
                                                     std::string& message, const Options& options) {
    return OpenInput(MediaInput::FromMemory(bytes), "", error, message, options);
}

std::unique_ptr<MediaSource> MediaSource::OpenInput(std::unique_ptr<MediaInput> input, const std::string& name,
                                                    OpenError& error, std::string& message, const Options& options) {
    std::unique_ptr<MediaSource> source(new MediaSource());
    Impl& impl = *source->impl_;
    impl.input = std::move(input);
    impl.canSeek = impl.input->CanSeek();
    int result = impl.input->OpenFormat(&impl.format, name, options.cancel);
    if (result >= 0) result = avformat_find_stream_info(impl.format, nullptr);
    if (result < 0) {
        if (!RefusedPictureSize(message, error)) {
            error = OpenError::CannotOpen;
            message = ErrorText(result);
        }
        return nullptr;
    }
    const int videoIndex = FindFirstStream(impl.format, AVMEDIA_TYPE_VIDEO);
    if (videoIndex < 0) {
        error = OpenError::NoVideoStream;
        message = ErrorText(AVERROR_STREAM_NOT_FOUND);
        return nullptr;
    }
    AVStream* pictures = impl.format->streams[videoIndex];
    const int32_t codedWidth = pictures->codecpar->width;
    const int32_t codedHeight = pictures->codecpar->height;
    // Checked before the decoder is opened: its set-up is sized by the picture.
    if (codedWidth > kMaxPictureSide || codedHeight > kMaxPictureSide) {
        error = OpenError::TooLarge;
        message = std::to_string(codedWidth) + "x" + std::to_string(codedHeight);
        return nullptr;
    }
    auto video = std::make_unique<Stream>();
    video->index = videoIndex;
    video->stream = pictures;
    video->codec = OpenDecoder(pictures);
    if (video->codec == nullptr || video->codec->width <= 0 || video->codec->height <= 0) {
        if (!RefusedPictureSize(message, error)) {
            error = OpenError::NoVideoDecoder;
            message = ErrorText(AVERROR_DECODER_NOT_FOUND);
        }
        return nullptr;
    }
    const int32_t width = video->codec->width;
    const int32_t height = video->codec->height;
    if (width > kMaxPictureSide || height > kMaxPictureSide) {
        error = OpenError::TooLarge;
        message = std::to_string(width) + "x" + std::to_string(height);
        return nullptr;
    }
    // The display size: the pixel aspect widens (or narrows) the picture, the rotation turns it,
    // and the whole is fitted into the caller's limit.
    double displayWidth = width;
    const AVRational aspect = av_guess_sample_aspect_ratio(impl.format, pictures, nullptr);
    if (aspect.num > 0 && aspect.den > 0 && aspect.num != aspect.den) {
        displayWidth = std::clamp(width * av_q2d(aspect), 1.0, 4.0 * kMaxPictureSide);
    }
    source->quarterTurns_ = QuarterTurns(pictures);
    const bool sideways = source->quarterTurns_ % 2 == 1;
    const double uprightWidth = sideways ? height : displayWidth;
    const double uprightHeight = sideways ? displayWidth : height;
    const double scale = std::min({1.0, std::max(options.maxWidth, 1) / uprightWidth,
                                   std::max(options.maxHeight, 1) / uprightHeight});
    source->width_ = std::max<int32_t>(1, static_cast<int32_t>(std::lround(uprightWidth * scale)));
    source->height_ = std::max<int32_t>(1, static_cast<int32_t>(std::lround(uprightHeight * scale)));
    impl.convertWidth = sideways ? source->height_ : source->width_;
    impl.convertHeight = sideways ? source->width_ : source->height_;
    source->video_ = std::move(video);
    // Times count from the first picture: a sound track may start a little earlier (an encoder's
    // priming samples) without moving the pictures off their frame times.
    if (pictures->start_time != AV_NOPTS_VALUE) {
        impl.startTicks = av_rescale_q(pictures->start_time, pictures->time_base, kTicks);
    } else if (impl.format->start_time != AV_NOPTS_VALUE) {
        impl.startTicks = av_rescale_q(impl.format->start_time, AV_TIME_BASE_Q, kTicks);
    }
    source->duration_ = DurationTicks(impl.format);
    const AVRational rate = av_guess_frame_rate(impl.format, pictures, nullptr);
    if (rate.num > 0 && rate.den > 0) source->frameDuration_ = av_rescale_q(1, av_inv_q(rate), kTicks);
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
    // A declared rate or channel count no sound has is refused before anything is set up for it.
    const AVCodecParameters* declared = audio->stream->codecpar;
    if (!IsPlausibleSoundFormat(declared->sample_rate, declared->ch_layout.nb_channels)) {
        log::Error("MediaSource::SelectAudio: a sound of %d Hz with %d channels is not played", declared->sample_rate,
                   declared->ch_layout.nb_channels);
        return false;
    }
    audio->codec = OpenDecoder(audio->stream);
    if (audio->codec == nullptr) return false;
    if (!IsPlausibleSoundFormat(audio->codec->sample_rate, audio->codec->ch_layout.nb_channels)) {
        log::Error("MediaSource::SelectAudio: a sound of %d Hz with %d channels is not played", audio->codec->sample_rate,
                   audio->codec->ch_layout.nb_channels);
        return false;
    }
    AVChannelLayout in{};
    if (audio->codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&in, audio->codec->ch_layout.nb_channels);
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
    impl_->swrFormat = audio->codec->sample_fmt;
    impl_->swrRate = audio->codec->sample_rate;
    impl_->swrChannels = audio->codec->ch_layout.nb_channels;
    audio_ = std::move(audio);
    return true;
}

bool MediaSource::CanSeek() const { return impl_->canSeek; }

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

bool MediaSource::Convert(VideoFrame& frame) {
    Impl& impl = *impl_;
    const AVFrame* decoded = impl.frame;
    const bool shrinking = impl.convertWidth < decoded->width || impl.convertHeight < decoded->height;
    // Shrunk, the chroma is interpolated to every output pixel and rounded accurately: the packed
    // output's shortcut, which converts at the chroma's half width, leaves smooth areas up to 5
    // levels dark (10-bit sources most).
    const int flags = shrinking ? SWS_AREA | SWS_FULL_CHR_H_INT | SWS_ACCURATE_RND : SWS_BILINEAR;
    if (decoded->width != impl.swsWidth || decoded->height != impl.swsHeight || decoded->format != impl.swsFormat) {
        impl.sws = sws_getCachedContext(impl.sws, decoded->width, decoded->height,
                                        static_cast<AVPixelFormat>(decoded->format), impl.convertWidth,
                                        impl.convertHeight, AV_PIX_FMT_RGBA, flags, nullptr, nullptr, nullptr);
        impl.swsWidth = decoded->width;
        impl.swsHeight = decoded->height;
        impl.swsFormat = decoded->format;
        impl.swsColourSpace = -1;
        if (impl.sws == nullptr) {
            impl.swsFormat = -1;
            log::Error("MediaSource: cannot convert frames of pixel format %d", decoded->format);
            return false;
        }
    }
    // The colour as the stream tags it: its matrix (BT.601 where untagged, as FFmpeg reads it) and
    // whether it spans the full range or the video range.
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(decoded->format));
    const bool yuv = descriptor != nullptr && (descriptor->flags & AV_PIX_FMT_FLAG_RGB) == 0;
    const int colourSpace = decoded->colorspace;
    const bool fullRange = decoded->color_range == AVCOL_RANGE_JPEG || IsFullRangeFormat(decoded->format);
    if (yuv && (colourSpace != impl.swsColourSpace || fullRange != impl.swsFullRange)) {
        (void)sws_setColorspaceDetails(impl.sws, sws_getCoefficients(colourSpace), fullRange ? 1 : 0,
                                       sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        impl.swsColourSpace = colourSpace;
        impl.swsFullRange = fullRange;
    }

    frame.width = width_;
    frame.height = height_;
    frame.pixels.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
    uint8_t* target = frame.pixels.data();
    if (quarterTurns_ != 0) {
        impl.unturned.resize(frame.pixels.size());
        target = impl.unturned.data();
    }
    uint8_t* planes[4] = {target, nullptr, nullptr, nullptr};
    const int strides[4] = {impl.convertWidth * 4, 0, 0, 0};
    sws_scale(impl.sws, decoded->data, decoded->linesize, 0, decoded->height, planes, strides);
    if (quarterTurns_ != 0) {
        TurnPicture(reinterpret_cast<const uint32_t*>(impl.unturned.data()), impl.convertWidth, impl.convertHeight,
                    quarterTurns_, reinterpret_cast<uint32_t*>(frame.pixels.data()));
    }
    return true;
}

std::unique_ptr<VideoFrame> MediaSource::ReadVideo(SampleFlags& flags) {
    flags = SampleFlags::None;
    if (ReceiveFrame(*video_, flags) != 0) return nullptr;
    std::unique_ptr<VideoFrame> frame;
    {
        const std::lock_guard poolLock(impl_->poolMutex);
        if (!impl_->pool.empty()) {
            frame = std::move(impl_->pool.back());
            impl_->pool.pop_back();
        }
    }
    if (frame == nullptr) frame = std::make_unique<VideoFrame>();
    const bool converted = Convert(*frame);
    frame->time = FrameTicks(impl_->frame, video_->stream, impl_->startTicks);
    av_frame_unref(impl_->frame);
    if (!converted) {
        flags |= SampleFlags::Error;
        return nullptr;
    }
    return frame;
}

std::unique_ptr<AudioSamples> MediaSource::ReadAudio(SampleFlags& flags) {
    flags = SampleFlags::None;
    if (audio_ == nullptr) {
        flags |= SampleFlags::EndOfStream;
        return nullptr;
    }
    for (;;) {
        if (ReceiveFrame(*audio_, flags) != 0) return nullptr;
        const AVFrame* decoded = impl_->frame;
        // A frame whose format changed midway cannot go through the converter made for the first.
        if (decoded->format == impl_->swrFormat && decoded->sample_rate == impl_->swrRate &&
            decoded->ch_layout.nb_channels == impl_->swrChannels) {
            break;
        }
        av_frame_unref(impl_->frame);
    }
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
