/*
 * Decodes the best audio stream of a file or of bytes in memory into interleaved floats at a fixed
 * output rate and channel count. OpenFile and OpenMemory open the container through MediaInput;
 * Open then checks the declared format, opens the codec and builds one converter for the decoder's
 * sample format, rate and channels. Read serves frames from a pending buffer that DecodeMore
 * refills by receiving frames, reading packets and, at the end, draining decoder and converter. A
 * failure sets failed_, and during opening it also drops all state. DecodeAll backs the two Decode
 * functions, reading up to a frame limit.
 */
#include "media/SoundDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <mutex>

#include "foundation/log/Log.h"
#include "media/MediaInput.h"

namespace talvo::media {
namespace {

std::string ErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

// More damaged packets than this in a row and the input is not a sound worth going on with.
constexpr int kMaxDamagedInARow = 64;

}  // namespace

struct SoundDecoder::State {
    std::unique_ptr<MediaInput> input;  // outlives the format context that reads it
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    // Index of the chosen audio stream; packets of other streams are released unread.
    int stream = -1;
    // What the converter was made for: the decoder may change its own parameters midway.
    int convertedFormat = AV_SAMPLE_FMT_NONE;
    int convertedRate = 0;
    int convertedChannels = 0;
    // Set once av_read_frame stops; the decoder has then been sent the drain signal, and only the
    // frames it still holds remain.
    bool inputEnded = false;
    // Reset by each good frame, so only an unbroken run of damaged data ends the decoding.
    int damagedInARow = 0;

    // The format context closes last in this body, while the input it reads still exists; the
    // input itself goes afterwards with the members.
    ~State() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&swr);
        avcodec_free_context(&codec);
        MediaInput::CloseFormat(&format);
    }
};

SoundDecoder::SoundDecoder(int32_t outputRate, int32_t outputChannels)
    : outputRate_(outputRate), outputChannels_(outputChannels) {}

SoundDecoder::~SoundDecoder() = default;

bool SoundDecoder::OpenFile(const std::string& path) {
    // A fresh State each time, so reopening drops whatever was open before.
    state_ = std::make_unique<State>();
    // Only a regular file: a pipe named like a sound would block the reader.
    state_->input = MediaInput::FromFile(path);
    const int status = state_->input != nullptr ? state_->input->OpenFormat(&state_->format, path) : AVERROR(EINVAL);
    if (status < 0) {
        log::Error("SoundDecoder::OpenFile: cannot open %s: %s", path, ErrorText(status));
        failed_ = true;
        // With no state, Read returns 0 and GetDurationMs returns -1.
        state_.reset();
        return false;
    }
    return Open(path);
}

bool SoundDecoder::OpenMemory(std::span<const uint8_t> bytes) {
    state_ = std::make_unique<State>();
    state_->input = MediaInput::FromMemory(bytes);
    // An empty name gives FFmpeg no extension to guess from.
    const int status = state_->input->OpenFormat(&state_->format, "");
    if (status < 0) {
        log::Error("SoundDecoder::OpenMemory: not a sound FFmpeg reads: %s", ErrorText(status));
        failed_ = true;
        state_.reset();
        return false;
    }
    return Open("a sound in memory");
}

bool SoundDecoder::Open(const std::string& description) {
    auto fail = [&](const char* what, int status) {
        log::Error("SoundDecoder::Open: %s in %s: %s", what, description, ErrorText(status));
        failed_ = true;
        state_.reset();
        return false;
    };
    // Checked here rather than in the constructor, so a bad output format shows up as a failed
    // open.
    if (outputRate_ <= 0 || outputChannels_ <= 0 || outputChannels_ > 8) {
        return fail("invalid output format", AVERROR(EINVAL));
    }
    State& s = *state_;
    // May read into the medium to fill in stream parameters that the header lacks.
    int status = avformat_find_stream_info(s.format, nullptr);
    if (status < 0) return fail("no stream information", status);
    const AVCodec* codec = nullptr;
    s.stream = av_find_best_stream(s.format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (s.stream < 0 || codec == nullptr) return fail("no audio stream", s.stream < 0 ? s.stream : AVERROR_DECODER_NOT_FOUND);
    // A declared rate or channel count no sound has is refused before anything is set up for it.
    const AVCodecParameters* declared = s.format->streams[s.stream]->codecpar;
    // Checked on the container's declared values here and again on the opened decoder's, since
    // opening can change them.
    if (!IsPlausibleSoundFormat(declared->sample_rate, declared->ch_layout.nb_channels)) {
        return fail("implausible sample rate or channel count", AVERROR_INVALIDDATA);
    }
    s.codec = avcodec_alloc_context3(codec);
    if (s.codec == nullptr) return fail("no decoder context", AVERROR(ENOMEM));
    status = avcodec_parameters_to_context(s.codec, s.format->streams[s.stream]->codecpar);
    if (status < 0) return fail("bad codec parameters", status);
    status = avcodec_open2(s.codec, codec, nullptr);
    if (status < 0) return fail("cannot open the decoder", status);
    if (!IsPlausibleSoundFormat(s.codec->sample_rate, s.codec->ch_layout.nb_channels)) {
        return fail("implausible sample rate or channel count", AVERROR_INVALIDDATA);
    }

    AVChannelLayout inLayout{};
    // An unordered layout carries only a count, so it gets the default layout for that count.
    if (s.codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&inLayout, s.codec->ch_layout.nb_channels);
    } else {
        status = av_channel_layout_copy(&inLayout, &s.codec->ch_layout);
        if (status < 0) return fail("bad channel layout", status);
    }
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, outputChannels_);
    status = swr_alloc_set_opts2(&s.swr, &outLayout, AV_SAMPLE_FMT_FLT, outputRate_, &inLayout, s.codec->sample_fmt,
                                 s.codec->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (status >= 0) status = swr_init(s.swr);
    if (status < 0) return fail("cannot convert the samples", status);
    // Recorded so that DecodeMore can tell when a frame no longer matches the converter.
    s.convertedFormat = s.codec->sample_fmt;
    s.convertedRate = s.codec->sample_rate;
    s.convertedChannels = s.codec->ch_layout.nb_channels;
    s.packet = av_packet_alloc();
    s.frame = av_frame_alloc();
    if (s.packet == nullptr || s.frame == nullptr) return fail("out of memory", AVERROR(ENOMEM));
    return true;
}

int64_t SoundDecoder::GetDurationMs() const {
    if (!state_ || state_->format->duration == AV_NOPTS_VALUE) return -1;
    return state_->format->duration / (AV_TIME_BASE / 1000);
}

// Refills pending_ with the next converted block and returns true when it holds samples. The loop
// follows FFmpeg's send and receive cycle: it takes a frame when one is ready, otherwise reads and
// sends the next packet, and once the input has ended it waits on the drained decoder until EOF.
bool SoundDecoder::DecodeMore() {
    State& s = *state_;
    pending_.clear();
    pendingPosition_ = 0;
    for (;;) {
        int status = avcodec_receive_frame(s.codec, s.frame);
        if (status == 0) {
            s.damagedInARow = 0;
            // A frame whose format changed midway cannot go through the converter made for the first.
            if (s.frame->format != s.convertedFormat || s.frame->sample_rate != s.convertedRate ||
                s.frame->ch_layout.nb_channels != s.convertedChannels) {
                // Such frames are dropped whole, and decoding goes on with the frames that still
                // match.
                av_frame_unref(s.frame);
                continue;
            }
            // Includes samples the converter holds back: 1024 frames from 44100 to 48000 Hz give a
            // bound of at least 1115 frames, times the output channels in floats.
            const int capacity = swr_get_out_samples(s.swr, s.frame->nb_samples);
            if (capacity < 0) {
                av_frame_unref(s.frame);
                log::Error("SoundDecoder::Read: cannot convert the samples");
                return false;
            }
            pending_.resize(static_cast<size_t>(capacity) * static_cast<size_t>(outputChannels_));
            auto* out = reinterpret_cast<uint8_t*>(pending_.data());
            const int converted = swr_convert(s.swr, &out, capacity, const_cast<const uint8_t**>(s.frame->extended_data),
                                              s.frame->nb_samples);
            av_frame_unref(s.frame);
            if (converted < 0) {
                log::Error("SoundDecoder::Read: cannot convert the samples: %s", ErrorText(converted));
                return false;
            }
            pending_.resize(static_cast<size_t>(converted) * static_cast<size_t>(outputChannels_));
            // A frame can convert to nothing while the converter buffers; the loop then goes on
            // for more.
            if (!pending_.empty()) return true;
            continue;
        }
        if (status == AVERROR_EOF) {
            // What the converter still holds.
            const int capacity = swr_get_out_samples(s.swr, 0);
            if (capacity > 0) {
                pending_.resize(static_cast<size_t>(capacity) * static_cast<size_t>(outputChannels_));
                auto* out = reinterpret_cast<uint8_t*>(pending_.data());
                // Null input with zero frames flushes what the converter still holds.
                const int converted = swr_convert(s.swr, &out, capacity, nullptr, 0);
                pending_.resize(converted > 0 ? static_cast<size_t>(converted) * static_cast<size_t>(outputChannels_)
                                              : 0);
            }
            ended_ = true;
            // ended_ is set even when the flush yields nothing, and Read stops once pending_ is
            // used up.
            return !pending_.empty();
        }
        // Only consecutive damaged results count: the 65th in a row falls through and, not being
        // EAGAIN, fails the decoding.
        if (status == AVERROR_INVALIDDATA && ++s.damagedInARow <= kMaxDamagedInARow) {
            // A damaged packet (a cut-off last one, say) is skipped; the decoder goes on with the next.
            log::Warn("SoundDecoder::Read: skipping damaged data");
            continue;
        }
        // EAGAIN means the decoder wants another packet; any other code ends the decoding as an
        // error.
        if (status != AVERROR(EAGAIN)) {
            log::Error("SoundDecoder::Read: decoding failed: %s", ErrorText(status));
            return false;
        }
        // The input has ended and the decoder was told so, yet it still asks for packets, so the
        // sound is treated as ended.
        if (s.inputEnded) {
            ended_ = true;
            return false;
        }
        status = av_read_frame(s.format, s.packet);
        if (status < 0) {
            if (status != AVERROR_EOF) log::Warn("SoundDecoder::Read: the file ends early: %s", ErrorText(status));
            s.inputEnded = true;
            (void)avcodec_send_packet(s.codec, nullptr);  // drain
            // Back to receiving, so the drained frames and then EOF come out.
            continue;
        }
        if (s.packet->stream_index == s.stream) {
            status = avcodec_send_packet(s.codec, s.packet);
            // A damaged packet is skipped; the decoder carries on with the next.
            if (status < 0 && status != AVERROR(EAGAIN)) {
                log::Warn("SoundDecoder::Read: skipping a damaged packet: %s", ErrorText(status));
            }
        }
        // Every packet is released, whether of this stream or not, before the next read reuses it.
        av_packet_unref(s.packet);
    }
}

int32_t SoundDecoder::Read(float* out, int32_t maxFrames) {
    // A failed decoder returns nothing more, even when samples were still pending.
    if (!state_ || failed_ || maxFrames <= 0) return 0;
    int32_t frames = 0;
    while (frames < maxFrames) {
        if (pendingPosition_ >= pending_.size()) {
            if (ended_) break;
            if (!DecodeMore()) {
                // A false return without ended_ is an error, while with ended_ it is the normal
                // end.
                if (!ended_) failed_ = true;
                break;
            }
        }
        // pending_ holds whole frames, so the division is exact: 2048 floats left in stereo with
        // 700 frames wanted copy 700 frames, 1400 floats.
        const size_t availableFrames = (pending_.size() - pendingPosition_) / static_cast<size_t>(outputChannels_);
        const size_t n = std::min(availableFrames, static_cast<size_t>(maxFrames - frames));
        std::memcpy(out + static_cast<size_t>(frames) * static_cast<size_t>(outputChannels_),
                    pending_.data() + pendingPosition_, n * static_cast<size_t>(outputChannels_) * sizeof(float));
        pendingPosition_ += n * static_cast<size_t>(outputChannels_);
        frames += static_cast<int32_t>(n);
    }
    return frames;
}

namespace {

std::optional<DecodedSound> DecodeAll(SoundDecoder& decoder, int64_t maxFrames) {
    // The sound takes the decoder's output format, not the file's own.
    DecodedSound sound{decoder.GetOutputRate(), decoder.GetOutputChannels(), {}};
    constexpr int32_t kChunk = 4096;
    std::vector<float> chunk(static_cast<size_t>(kChunk) * static_cast<size_t>(sound.channels));
    int64_t total = 0;
    while (total < maxFrames) {
        // Each call asks for at most 4096 frames and never past maxFrames: a limit of 10000 reads
        // 4096, 4096, then 1808.
        const auto want = static_cast<int32_t>(std::min<int64_t>(kChunk, maxFrames - total));
        const int32_t got = decoder.Read(chunk.data(), want);
        // 0 means the end or a failure; HasFailed below tells them apart, so a sound cut short by
        // an error yields no value instead of a shorter sound.
        if (got <= 0) break;
        sound.samples.insert(sound.samples.end(), chunk.begin(), chunk.begin() + got * sound.channels);
        total += got;
    }
    if (decoder.HasFailed()) return std::nullopt;
    return sound;
}

}  // namespace

std::optional<DecodedSound> DecodeSoundFile(const std::string& path, int32_t rate, int32_t channels,
                                            int64_t maxFrames) {
    SoundDecoder decoder(rate, channels);
    // A failed open has already been logged by the decoder.
    if (!decoder.OpenFile(path)) return std::nullopt;
    return DecodeAll(decoder, maxFrames);
}

std::optional<DecodedSound> DecodeSoundMemory(std::span<const uint8_t> bytes, int32_t rate, int32_t channels,
                                              int64_t maxFrames) {
    SoundDecoder decoder(rate, channels);
    if (!decoder.OpenMemory(bytes)) return std::nullopt;
    return DecodeAll(decoder, maxFrames);
}

}  // namespace talvo::media
