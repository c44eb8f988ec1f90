/*
 * Opens a path through libavformat as ASF input and hands the context to a handle that closes it.
 */
#include "wm/FFmpegHandles.h"

namespace kstw::media::ff {

InputPtr OpenASF(const char* path) {
    const AVInputFormat* asf = av_find_input_format("asf");
    if (asf == nullptr)
        return nullptr;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path, asf, nullptr) < 0)
        return nullptr;
    return InputPtr(raw);
}

} // namespace kstw::media::ff
