#pragma once
// How a particle system's colour and alpha develop over a particle's life, as the colour editor
// sets them. A plain copyable record; the simulation gives the codes their effect.

#include <pyrel/PyrelApi.h>

#include <cstdint>

namespace oxel::pyrel {

struct PYREL_API ColorSettings {
    static const unsigned SERIALIZE_VERSION;

    // Types: 0 off, 1 gradient over life, 2 random. Mixes: 0 off, 1 multiplied by the particle's
    // own value, 2 that value as a key before the first, 3 after the last. Stored as read.
    using Type = std::int32_t;
    using Mix = std::int32_t;

    Type ColorType = 0;
    Type AlphaType = 0;
    Mix ColorMix = 0;
    Mix AlphaMix = 0;
    std::uint32_t ColorLoops = 1; // times the curve runs over one life
    std::uint32_t AlphaLoops = 1;
    bool ColorUseKey = false; // colour taken from key frames only
    bool AlphaUseKey = false;

    // Appends the "ColorSettings" element. doc is a QDomDocument*, parent a QDomNode*.
    void Serialize(void* doc, void* parent) const;
    // Reads a "ColorSettings" element (a const QDomElement*, Version 0) over all eight fields. A number
    // that does not convert reads as 0; a flag other than "1" or "0" throws boost::bad_lexical_cast.
    // On any error the fields keep their values.
    void Deserialize(const void* element);
};

} // namespace oxel::pyrel
