/*
 * Draws the waveform of a sound into pixel memory owned by the caller. The CreateImage overloads
 * wrap the stream in a source and call DrawWaveform, which reads the frames behind one column
 * after another, adds points to a path per lane and paints the paths at the end. The pixels are
 * copied out last, so a call that returns anything but 0 leaves the buffer as it was. The results
 * are 0 for success, -1 for too many channels, -2 for no stream or no buffer, -3 for a cancelled
 * drawing, and otherwise the byte size the buffer needs.
 */
#include <vimra/WaveformPreview.h>

#include "SampleClock.h"
#include "WaveformSource.h"

#include <sync/Event.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace oxel::vimra {

namespace {

// Forwards to a stream it holds by reference, so it must not outlive that stream; CreateImage
// keeps it on the stack for one call.
class StreamSource final : public WaveformSource {
public:
    explicit StreamSource(project::MediaAudioStream& stream) : stream_(stream) {}
    std::uint64_t SampleCount() const override { return stream_.SampleCount(); }
    std::uint32_t SampleRate() const override { return stream_.SampleRate(); }
    std::uint8_t ChannelCount() const override { return stream_.ChannelCount(); }
    std::uint8_t BitsPerSample() const override { return stream_.BitsPerSample(); }
    int GetSamples(std::int64_t first, int count, std::uint8_t* buffer, int bufferSize, int* read) override {
        return stream_.GetSamples(first, count, buffer, bufferSize, read);
    }

private:
    project::MediaAudioStream& stream_;
};

// Halves away from zero.
std::int64_t RoundHalfAway(double value) {
    return SaturateToInt64(std::round(value));
}

// Maps one sample to -1..1. In 16 bits -32768 gives slightly less than -1 and is clamped; other
// sizes are read as one unsigned byte, where 0 gives -1 and 255 gives 1. The copy through memcpy
// is needed because the sample address need not be aligned for a 16-bit read.
double Normalised(const std::uint8_t* sample, int bits) {
    if (bits == 16) {
        std::int16_t v;
        std::memcpy(&v, sample, 2);
        return std::clamp(v / 32767.0, -1.0, 1.0);
    }
    return std::clamp((*sample / 255.0 - 0.5) * 2.0, -1.0, 1.0);
}

enum class Check { Go, Cancelled };

// Between columns: hold while the owner asks to pause, leave when it cancels.
Check PauseAndCancel(sync::Event* pauseRequest, sync::Event* pauseAcknowledge, sync::Event* resume,
                     sync::Event* cancel) {
    // The acknowledgement is set before the wait, so an owner waiting for it knows that the
    // drawing stands still. Without a resume event the drawing goes on at once.
    if (pauseRequest && pauseRequest->TryWait()) {
        if (pauseAcknowledge)
            pauseAcknowledge->Set();
        if (resume)
            resume->Wait();
    }
    // Tested after the pause, so a cancel that arrives meanwhile counts as soon as the drawing
    // resumes. It does not end the wait itself: an owner that cancels during a pause must also set
    // the resume event.
    if (cancel && cancel->TryWait())
        return Check::Cancelled;
    return Check::Go;
}

} // namespace

// Start and end are in seconds, and each event may be null.
int DrawWaveform(sync::Event* pauseRequest, sync::Event* pauseAcknowledge, sync::Event* resume,
                 sync::Event* cancel, WaveformSource& source, double start, double end, int width, int height,
                 WaveformPreview::Format format, unsigned char* buffer, int bufferSize,
                 WaveformPreview::Style style) {
    // Signed, because the frames left are worked out below by a subtraction that may go below
    // zero.
    const auto total = static_cast<std::int64_t>(std::min<std::uint64_t>(source.SampleCount(), INT64_MAX));
    const double rate = source.SampleRate();
    const int channels = source.ChannelCount();
    const int bits = source.BitsPerSample();
    if (channels > 10)
        return -1;

    // A width or height of 0 or less makes a null image of 0 bytes; the drawing below is then
    // skipped.
    QImage image(std::max(width, 0), std::max(height, 0),
                 format == WaveformPreview::RGB888 ? QImage::Format_RGB888 : QImage::Format_ARGB32);
    const auto imageBytes = static_cast<std::int64_t>(image.sizeInBytes());
    // Comes before the drawing and before the test for a null buffer, so a call with size 0 asks
    // for the size needed. Rows are padded to 4 bytes: 101 x 10 pixels in RGB888 take 304 * 10 =
    // 3040 bytes.
    if (imageBytes > bufferSize)
        return static_cast<int>(std::min<std::int64_t>(imageBytes, INT32_MAX));
    if (!image.isNull()) {
        const QColor background(102, 102, 102, 255);
        const QColor line(64, 64, 64, 255);
        // The row padding too: the caller gets every byte of the image.
        std::memset(image.bits(), 0, static_cast<std::size_t>(imageBytes));
        image.fill(background);

        // Baselines and scales of the style's paths.
        std::vector<double> baselines;
        double scale = 0;
        switch (style) {
        case WaveformPreview::List:
            if (channels > 0) {
                // One lane per channel, in whole pixels. Height 100 with 3 channels gives lanes of
                // 33, baselines at 16, 49 and 82, and a scale of 0.9 * 16 = 14.4.
                const int lane = height / channels;
                for (int i = 0; i < channels; ++i)
                    baselines.push_back(lane / 2 + i * lane);
                scale = 0.9 * (lane / 2);
            }
            break;
        case WaveformPreview::Composite:
            // The channels share the middle line and are drawn over each other.
            baselines.assign(static_cast<std::size_t>(channels), height / 2);
            scale = 0.9 * (height / 2);
            break;
        case WaveformPreview::RMS:
            // One path for all channels together. At height 90 the baseline is 60 and the scale
            // 81.
            baselines.push_back((height / 3) * 2);
            scale = 0.9 * height;
            break;
        }
        std::vector<QPainterPath> paths(baselines.size());
        for (std::size_t i = 0; i < paths.size(); ++i)
            paths[i].moveTo(0, baselines[i]);

        double position = start * rate;
        const std::int64_t span = SaturateToInt64(end * rate) - SaturateToInt64(start * rate);
        const int bytesPerFrame = channels * (bits / 8);
        int lastColumn = 0;
        // An empty range, no lanes or no sample size: the background only.
        if (span > 0 && !paths.empty() && bytesPerFrame > 0) {
            // With at least one frame per column each column is visited: 48000 frames on 480
            // columns make 100 frames each. With fewer frames than columns, columns are skipped
            // instead: 100 frames on 480 columns give 4.8, rounded to a step of 5, with one frame
            // read at each stop.
            double framesPerColumn = 1.0;
            std::int64_t step = 1;
            if (span >= width)
                framesPerColumn = static_cast<double>(span) / width;
            else
                step = std::max<std::int64_t>(
                    RoundHalfAway(static_cast<double>(width) / static_cast<double>(span)), 1);
            // The upper limit keeps the byte size of one read within an int, which is how it is
            // passed to the source.
            const int perRead = static_cast<int>(std::clamp<std::int64_t>(
                RoundHalfAway(framesPerColumn), 1, INT32_MAX / std::max(bytesPerFrame, 1)));
            std::vector<std::uint8_t> samples(static_cast<std::size_t>(perRead) * bytesPerFrame);
            for (std::int64_t x = 0; x < width; x += step) {
                if (PauseAndCancel(pauseRequest, pauseAcknowledge, resume, cancel) == Check::Cancelled)
                    return -3;
                // The position keeps its fraction, so rounding does not add up over the columns.
                // At 2.5 frames per column the reads start at 0, 3, 5 and 8, and with 3 frames
                // each they may overlap.
                const std::int64_t first = RoundHalfAway(position);
                const int count = static_cast<int>(std::min<std::int64_t>(perRead, total - first));
                int read = 0;
                // A failed read is not reported: it ends the loop, and the columns gathered so far
                // are still painted.
                if (source.GetSamples(first, count, samples.data(), static_cast<int>(samples.size()),
                                      &read) != 0)
                    break;
                // Asked again because a read may take long, and a request made meanwhile should
                // not wait for the next column.
                if (PauseAndCancel(pauseRequest, pauseAcknowledge, resume, cancel) == Check::Cancelled)
                    return -3;
                // Keeps the loops below inside the sample vector whatever count the source
                // reports.
                read = std::clamp(read, 0, perRead);
                const auto column = static_cast<double>(x);
                if (style == WaveformPreview::RMS) {
                    // A column that read nothing has no level: no point.
                    if (read > 0) {
                        double level = 0;
                        if (bits == 16 || bits == 8) {
                            // Root mean square over the samples of all channels. 16-bit samples of
                            // 16384 and -16384 give a level of about 0.5, which at height 90 lies
                            // 40.5 pixels above the baseline.
                            double sum = 0;
                            for (int i = 0; i < read * channels; ++i) {
                                double v;
                                if (bits == 16) {
                                    std::int16_t s;
                                    std::memcpy(&s, samples.data() + 2 * i, 2);
                                    v = s;
                                } else {
                                    v = samples[static_cast<std::size_t>(i)] - 128.0;
                                }
                                sum += v * v;
                            }
                            level = std::sqrt(sum / (read * channels)) / (bits == 16 ? 32767.0 : 255.0);
                        }
                        paths[0].lineTo(column, SaturateToInt32(baselines[0] - level * scale));
                    }
                } else if (bits == 16 || bits == 8) {
                    for (int c = 0; c < channels; ++c) {
                        // Both start at 0, so a column without samples below zero has no low, and
                        // one without samples above zero has no high.
                        double high = 0;
                        double low = 0;
                        for (int f = 0; f < read; ++f) {
                            const double v = Normalised(
                                samples.data() + (static_cast<std::size_t>(f) * channels + c) * (bits / 8),
                                bits);
                            // A sample below zero cannot exceed high, so it does reach the else
                            // branch.
                            if (v > high)
                                high = v;
                            else
                                low = std::min(low, v);
                        }
                        QPainterPath& path = paths[static_cast<std::size_t>(c)];
                        // Low comes before high, which makes the vertical stroke of the column.
                        // With baseline 16 and scale 14.4, a low of -0.25 lies at 19.6 and a high
                        // of 0.5 at 8.8, before the conversion to whole pixels. A silent column
                        // adds no point, and the line runs straight on to the next one.
                        if (low != 0)
                            path.lineTo(column, SaturateToInt32(baselines[c] - low * scale));
                        if (high != 0)
                            path.lineTo(column, SaturateToInt32(baselines[c] - high * scale));
                    }
                }
                lastColumn = static_cast<int>(x);
                position += framesPerColumn;
            }
        }

        QPainter painter(&image);
        painter.setPen(line);
        // Goes down to the baseline at the last column and back to the left edge, so that the fill
        // covers just the area under the curve.
        if (style == WaveformPreview::RMS && !paths.empty()) {
            paths[0].lineTo(lastColumn, baselines[0]);
            paths[0].lineTo(0, baselines[0]);
            painter.fillPath(paths[0], QBrush(line));
        }
        for (const QPainterPath& path : paths)
            painter.drawPath(path);
        painter.end();
    }
    // Tested last, so the size answer and a cancel take precedence over this result.
    if (!buffer)
        return -2;
    if (imageBytes > 0)
        std::memcpy(buffer, image.constBits(), static_cast<std::size_t>(imageBytes));
    return 0;
}

int WaveformPreview::CreateImage(sync::Event* pauseRequest, sync::Event* pauseAcknowledge,
                                 sync::Event* resume, sync::Event* cancel,
                                 const project::MediaAudioStreamPtr& stream, double start, double end,
                                 int width, int height, Format format, unsigned char* buffer, int bufferSize,
                                 Style style) {
    if (!stream)
        return -2;
    StreamSource source(*stream);
    return DrawWaveform(pauseRequest, pauseAcknowledge, resume, cancel, source, start, end, width, height,
                        format, buffer, bufferSize, style);
}

int WaveformPreview::CreateImage(sync::Event* pauseRequest, sync::Event* pauseAcknowledge,
                                 sync::Event* resume, sync::Event* cancel,
                                 const project::MediaAudioStreamPtr& stream, int width, int height,
                                 Format format, unsigned char* buffer, int bufferSize, Style style) {
    // Needed here as well, because the duration is read from the stream before the other overload
    // can test it.
    if (!stream)
        return -2;
    return CreateImage(pauseRequest, pauseAcknowledge, resume, cancel, stream, 0.0, stream->DurationSeconds(),
                       width, height, format, buffer, bufferSize, style);
}

} // namespace oxel::vimra
