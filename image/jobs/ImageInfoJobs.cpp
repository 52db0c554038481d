/*
 * Implements the scaled-copy and header-info jobs. The resize job reads the source header and
 * hands back the source itself when both sides fit; otherwise it resamples the image and writes a
 * copy into the output folder.
 */
#include "image/jobs/ImageInfoJobs.h"

#include <algorithm>

#include "foundation/jobs/JobInputDescription.h"
#include "foundation/log/Log.h"
#include "image/codecs/ImageRegistry.h"
#include "image/codecs/ImageWriter.h"
#include "image/tiles/LoadAndResizeImage.h"

namespace talvo::render {
namespace {

// The copy's name must stay a plain file name inside the output folder.
bool IsPlainName(const std::string& name) {
    // Rejects empty, ".", ".." and any name with a forward or back slash, so Append can neither
    // leave the output folder nor reach into a subfolder.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

}  // namespace

ResizeImageJobResult ResizeImageJob::Execute(Input input, const std::atomic<bool>& cancelled) {
    const ResizeImageJobResult failed;
    image::ImageFileInfo info;
    if (!GetImageFileInfo(input.source, info)) return failed;
    if (info.width <= input.maxSize && info.height <= input.maxSize) {
        return {.ok = true, .width = info.width, .height = info.height, .resized = false, .path = input.source};
    }
    if (!IsPlainName(input.name)) {
        log::Error("ResizeImageJob::Execute: %s is not a file name", input.name);
        return failed;
    }
    const Size2i fitted = FitSize(info.width, info.height, input.maxSize);
    image::ImageDataPtr scaled = image::LoadAndResizeImage(input.source, fitted.width, fitted.height);
    // Cancellation is checked only after the load; a set flag then discards the scaled image.
    if (!scaled || cancelled) return failed;
    // The scaled pixels are straight colour already (the resampler and the alpha-weighted
    // halving both give straight alpha), so they are written as they are.
    Path copy = input.outputFolder;
    // For name "photo" and a source "x.png" the copy is "<outputFolder>/photo_scaled.png".
    copy.Append(input.name + "_scaled");
    copy.ReplaceExtension(input.source.GetExtension());
    if (!image::WriteImage(*scaled, copy, info.format, 0)) return failed;
    return {.ok = true, .width = info.width, .height = info.height, .resized = true, .path = copy};
}

Size2i ResizeImageJob::FitSize(int32_t width, int32_t height, int32_t maxSize) {
    // With maxSize 1000, 4000x3000 (aspect 1.33) gives height 1000 / 1.33 = 750, so 1000x750;
    // 3000x4000 (aspect 0.75) gives 750x1000; a square takes the else branch and stays 1000x1000.
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    int32_t fittedWidth = maxSize;
    int32_t fittedHeight = maxSize;
    if (aspect > 1.0f) {
        fittedHeight = static_cast<int32_t>(static_cast<float>(maxSize) / aspect);
    } else {
        fittedWidth = static_cast<int32_t>(aspect * static_cast<float>(maxSize));
    }
    // Truncation can reach 0 for very thin images (10000x1 into 100 gives 0.01), so each side is
    // raised to at least 1.
    return Size2i(std::max(fittedWidth, 1), std::max(fittedHeight, 1));
}

JobInputDescription ResizeImageJob::Describe(const Input& input) {
    return DescribeFilePath(input.source);
}

GetImageInfoJobResult GetImageInfoJob::Execute(Input path, const std::atomic<bool>&) {
    GetImageInfoJobResult result;
    if (!GetImageFileInfo(path, result.info)) {
        log::Error("GetImageInfoJob::Execute: failed to get image info of %s", path);
        // Fields filled before the failure are cleared, and failed stays true from its default.
        result.info = {};
        return result;
    }
    result.failed = false;
    return result;
}

JobInputDescription GetImageInfoJob::Describe(const Input& path) {
    return DescribeFilePath(path);
}

}  // namespace talvo::render
