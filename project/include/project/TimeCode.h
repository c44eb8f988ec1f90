#pragma once
// An hours:minutes:seconds:frames time code at a frame rate, with drop-frame labels at 23.976,
// 29.97 and 59.94 frames per second. A plain value: the six fields are the whole state.

#include <cstdint>
#include <project/ProjectApi.h>
#include <string>

namespace oxel::project {

class PROJECT_API TimeCode {
public:
    // Fills target from text such as "01:02:03:04", "-00;00;10;00" or "1|2|3|4" (":", ";" and "|"
    // in any mix, one or two digits per counter, nothing else around). The counters are not
    // checked against 60 or the rate. On false, target is unchanged; a rate that is not
    // positive always gives false.
    static bool FromString(const wchar_t* text, double frameRate, TimeCode& target);
    // At drop-frame rates the result wraps at 24 hours; at other rates the hours grow freely.
    // A rate below 1 (or not a number) gives a zero time code.
    static TimeCode FromFrame(std::int32_t frame, double frameRate);
    static bool IsDropTimeCode(double frameRate);

    // Inverse of FromFrame within 24 hours. A dropped label typed by hand (00;01;00;00 at 29.97)
    // counts as the frame just before the first label that exists.
    std::int32_t ToFrame() const;
    // Whole seconds of hours, minutes and seconds; frames and sign are not counted.
    std::int32_t TotalSeconds() const;
    // Counters padded to two digits, separated by ";" at drop-frame rates and ":" otherwise.
    std::string ToString() const;
    std::wstring ToWideString() const;

    // Never negative: the sign of the time code is Negative alone.
    std::int32_t Hours = 0;
    std::int32_t Minutes = 0;
    std::int32_t Seconds = 0;
    std::int32_t Frames = 0;
    double FrameRate = 30.0;
    bool Negative = false;
};

} // namespace oxel::project
