#pragma once
// Table-driven pixel cases for modules that work pixel by pixel: a row of chosen premultiplied
// pixels rendered through the real host with parameter values set, against the expected row.

#include <plugintest/RealHost.h>

#include <project/PropertyValue.h>

#include <string>
#include <utility>
#include <vector>

namespace oxel::plugintest {

struct PixelCase {
    std::string name;
    std::wstring module;
    std::vector<std::pair<const char*, project::PropertyValue>> values;
    std::vector<Rgba> input;
    std::vector<Rgba> expected;
    float tolerance = kFloatTolerance;
};

// An opaque colour as a parameter value.
project::PropertyValue ColourValue(float r, float g, float b);

// Renders every case on a fresh instance (input padded inside its allocation) and compares; for a
// module with a pixel stage RealHost::RenderEffect draws it through the engine's fused pass too.
void CheckPixelCases(RealHost& host, const std::vector<PixelCase>& cases);

} // namespace oxel::plugintest
