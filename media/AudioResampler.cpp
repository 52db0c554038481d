/*
 * Wraps one libswresample context that converts interleaved float samples from one rate and
 * channel count to another. Init builds the context and keeps it only on success, and Process
 * refuses to run without one. Process appends to the caller's vector: it grows the vector to the
 * converter's bound, converts into the new tail, then trims it to what came out.
 */
#include "media/AudioResampler.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "foundation/log/Log.h"

namespace talvo::media {

struct AudioResampler::Context {
    SwrContext* swr = nullptr;
    // Frees the converter together with the Context, so the Context that a failed Init drops takes
    // its partly built converter with it.
    ~Context() { swr_free(&swr); }
};

AudioResampler::AudioResampler() = default;
AudioResampler::~AudioResampler() = default;

bool AudioResampler::Init(int32_t inRate, int32_t inChannels, int32_t outRate, int32_t outChannels) {
    // The old converter goes first, so a failed Init leaves the resampler refusing Process rather
    // than converting with the previous formats.
    context_.reset();
    if (inRate <= 0 || outRate <= 0 || inChannels <= 0 || outChannels <= 0) {
        log::Error("AudioResampler::Init: invalid formats %s Hz x %s to %s Hz x %s", inRate, inChannels, outRate,
                   outChannels);
        return false;
    }
    AVChannelLayout inLayout{};
    AVChannelLayout outLayout{};
    // Only counts are given, so each becomes FFmpeg's default layout for that many channels.
    av_channel_layout_default(&inLayout, inChannels);
    av_channel_layout_default(&outLayout, outChannels);
    auto context = std::make_unique<Context>();
    int status = swr_alloc_set_opts2(&context->swr, &outLayout, AV_SAMPLE_FMT_FLT, outRate, &inLayout,
                                     AV_SAMPLE_FMT_FLT, inRate, 0, nullptr);
    if (status >= 0) status = swr_init(context->swr);
    // The layouts are released whether or not setup succeeded.
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (status < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(status, text, sizeof(text));
        log::Error("AudioResampler::Init: failed: %s", text);
        return false;
    }
    context_ = std::move(context);
    inRate_ = inRate;
    outRate_ = outRate;
    outChannels_ = outChannels;
    return true;
}

bool AudioResampler::Process(const float* in, int32_t frames, std::vector<float>& out) {
    if (!context_) return false;
    // An upper bound on output frames for this many input frames, counting what the converter
    // still holds from earlier calls.
    const int capacity = swr_get_out_samples(context_->swr, frames);
    if (capacity < 0) return false;
    const size_t before = out.size();
    out.resize(before + static_cast<size_t>(capacity) * static_cast<size_t>(outChannels_));
    // The write starts right after what the vector already held, so earlier output is kept.
    auto* outData = reinterpret_cast<uint8_t*>(out.data() + before);
    const auto* inData = reinterpret_cast<const uint8_t*>(in);
    const int converted = swr_convert(context_->swr, &outData, capacity, &inData, frames);
    if (converted < 0) {
        out.resize(before);
        log::Error("AudioResampler::Process: failed: %s", converted);
        return false;
    }
    // Keeps only the frames produced: for 480 input frames from 48000 to 44100 Hz in stereo, the
    // vector grows by capacity*2 floats and keeps converted*2, about 441*2.
    out.resize(before + static_cast<size_t>(converted) * static_cast<size_t>(outChannels_));
    return true;
}

}  // namespace talvo::media
