#pragma once
// Decoding a frame straight into the caller's own layout: any size (the picture is scaled to it),
// any row stride, three or four channels. Where the stream's reader decodes through FFmpeg's
// libraries the decoded picture is converted once, into the target itself, with no frame-sized
// copy in between; so a worker thread can fill an upload buffer of the renderer's layout (a mapped
// pixel buffer, rows aligned as the renderer wants them) without a second pass over the pixels.

#include <media/KtAbstractVideoStream.h>
#include <media/KtMediaApi.h>
#include <media/KtMediaTypes.h>

#include <cstdint>

namespace kstw::media {

// height rows of width pixels, stride bytes apart, top row first. ThreeChannels: bytes B,G,R;
// FourChannels: B,G,R,A (255 where the source has no alpha), the byte order of GetFrame's
// four-channel frames.
struct KtFrameTarget {
    std::uint8_t* data = nullptr;
    int stride = 0;
    int width = 0;
    int height = 0;
    KtImageChannels channels = FourChannels;
};

// Writes frame number frame (from 0) of stream into target, scaled to the target's size. Results
// as the stream's GetFrame gives them, and kMediaInvalidArgument for a target without pixels or
// with a stride shorter than its rows. Calls on one stream come from one thread at a time, as for
// GetFrame; alpha is passed on as GetFrame's.
KTMEDIA_API int KtMediaGetFrameInto(KtAbstractVideoStream& stream, int frame, const KtFrameTarget& target,
                                    int alpha);

} // namespace kstw::media
