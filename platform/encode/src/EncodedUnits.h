#pragma once
// What the codec layer's encoders share on their output side: describing their stream to the byte
// sink they write, and writing every packet their FFmpeg encoder returns there as one unit.

#include "encode/ByteStream.h"

#include <codec/FFmpegHandles.h>

#include <functional>

namespace encode {

// Copies the opened encoder's parameters into parameters and describes the stream to output. 0 or
// a negative code.
int DescribeStream(const AVCodecContext& context, AVCodecParameters& parameters, ByteSink& output);

// Writes each packet the encoder has ready into output, one unit each; with flush, the encoder is
// first told that no more input comes, so that it gives up what it holds. 0 or a negative code.
int WriteUnits(AVCodecContext& context, AVPacket& packet, ByteSink& output, bool flush = false);

// The life of an encoder's output, alike for every encoder: its FFmpeg codec, context, packet and
// stream parameters, the sink it writes once opened, and whether it has finished.
struct EncoderOutput {
    const AVCodec* codec = nullptr;
    codec::CodecContextPtr context;
    codec::PacketPtr packet;
    codec::CodecParametersPtr parameters;
    ByteSink* output = nullptr;
    bool finished = false;

    // Init's body: refused once opened; otherwise the codec opened, prepareInput (the input frame's
    // buffers) run and the stream described to sink, which is written from then on. 0 or a negative
    // code.
    int Open(ByteSink& sink, const std::function<int()>& prepareInput);
    // Whether input is taken: opened and not finished.
    bool Accepting() const { return output != nullptr && !finished; }
    // The units the codec has ready, written out.
    int WriteReady() { return WriteUnits(*context, *packet, *output); }
    // Done's body: nothing for an output never opened or finished already; otherwise finished, and
    // unless aborted, what drainHeld (when given) still has sent to the codec and all the codec
    // holds written out. 0 or a negative code.
    int Finish(bool abort, const std::function<int()>& drainHeld = {});
};

} // namespace encode
