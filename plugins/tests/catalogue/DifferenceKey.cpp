/*
 * Describes one keying effect in a single static Registrar.
 */
#include <plugintest/Catalogue.h>

namespace oxel::plugintest::catalogue {
namespace {

// Source Layer comes first and, unlike the numeric entries, has no range. Threshold and Softness
// both run from 0 to 1, starting at 0.25 and 0.1, while Blurred Comparison starts at 0.
const Registrar differenceKey(Row("difference-key", L"Difference Key",
                                  project::AbstractPlugin::TypeVideoEffect,
                                  "b861afe7-9838-446c-a02b-c1267ae70aef", L"Keying", {1, 0, 0, 1}, 1,
                                  {
                                      Layer(L"Source Layer", "sourceLayer", 0),
                                      Float(L"Blurred Comparison", "comparisonBlur", 1, 0, 256, 0, 2),
                                      Float(L"Threshold", "threshold", 1, 0, 1, 0.25f, 2),
                                      Float(L"Softness", "softness", 1, 0, 1, 0.1f, 2),
                                  }));

} // namespace
} // namespace oxel::plugintest::catalogue
