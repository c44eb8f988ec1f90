/*
 * Describes four temporal effects, each with its own static Registrar. Three have inline
 * parameters and the reverse effect has none.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

constexpr auto kEffect = project::AbstractPlugin::TypeVideoEffect;

// Frame Group Size starts at 1 and cannot be 0, whereas Jitter Amount can.
const Registrar jitter(Row("jitter-frames", L"Jitter", kEffect, "fd09a939-3126-44be-bcb1-5a4539a052d1",
                           L"Temporal", {1, 0, 0, 0}, 8,
                           {
                               Int(L"Frame Group Size", "frameGroup", 1, 1, 100, 1),
                               Int(L"Jitter Amount", "jitterAmount", 1, 0, 100, 10),
                               Int(L"Seed", "seed", 1, 0, 99, 10),
                           }));

// Speed runs from -20 to 20, so negative and zero values are both within range. The row name is
// frame-blended-retiming, not the label.
const Registrar speed(Row("frame-blended-retiming", L"Speed", kEffect, "de4ef7eb-4566-446f-9504-b75fb08375f7",
                          L"Temporal", {1, 0, 0, 0}, 8,
                          {
                              Float(L"Speed", "speed", 1, -20, 20, 1, 2),
                          }));

// Frame Start counts from 0 to 99 while Freeze Frames counts from 1 to 100. This row is named
// freeze-frame but labelled Stutter.
const Registrar stutter(Row("freeze-frame", L"Stutter", kEffect, "5bf24834-2565-41c1-84cf-419804dd1496",
                            L"Temporal", {1, 0, 0, 0}, 8,
                            {
                                Int(L"Freeze Frames", "freeze-frames", 1, 1, 100, 1),
                                Int(L"Frame Start", "frameStart", 1, 0, 99, 0),
                            }));

const Registrar reverse(Row("Reverse", L"Time Reverse", kEffect, "dce39229-189c-4abf-9e29-745247fe5bea",
                            L"Temporal", {1, 0, 0, 0}, 8));

} // namespace
} // namespace oxel::plugintest::catalogue
