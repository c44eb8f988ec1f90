/*
 * Describes two audio effects as parameter tables and gives each Row to a namespace-scope
 * Registrar, so the work happens during static initialisation, without an explicit call.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

constexpr auto kAudio = project::AbstractPlugin::TypeAudioEffect;

// Both channels keep the same range, -60 to 12 dB starting at 0, under separate keys.
const Registrar channelLevels(Row("channel-levels", L"Channel Levels", kAudio,
                                  "a27eb2cf-5fb8-485b-945a-5f06dda15317", L"Audio", {1, 0, 0, 0}, 0,
                                  {
                                      Float(L"Left", "leftChannel", 1, -60, 12, 0, 1, L"dB"),
                                      Float(L"Right", "rightChannel", 1, -60, 12, 0, 1, L"dB"),
                                  }));

// Labels pair with values by position: Sine is 0 and Square is 1.
const Registrar tone(Row("Tone", L"Tone", kAudio, "0b226108-0cf9-4ff3-b911-c98a7ea5c3cd", L"Audio",
                         {1, 0, 0, 0}, 0,
                         {
                             Choice(L"Type", "type", 0, L"Sine|Square", {0, 1}, 0),
                             Int(L"Frequency", "frequency", 0, 100, 3000, 400, L"Hz"),
                         }));

} // namespace
} // namespace oxel::plugintest::catalogue
