#pragma once
// What the codec layer's encoders share on their output side: describing their stream to the byte
// sink they write, and writing every packet their FFmpeg encoder returns there as one unit.

#include "encode/ByteStream.h"

#include <codec/FFmpegHandles.h>

namespace encode {

// Copies the opened encoder's parameters into parameters and describes the stream to output. 0 or
// a negative code.
int DescribeStream(const AVCodecContext& context, AVCodecParameters& parameters, ByteSink& output);

// Writes each packet the encoder has ready into output, one unit each; with flush, the encoder is
// first told that no more input comes, so that it gives up what it holds. 0 or a negative code.
int WriteUnits(AVCodecContext& context, AVPacket& packet, ByteSink& output, bool flush = false);

} // namespace encode
