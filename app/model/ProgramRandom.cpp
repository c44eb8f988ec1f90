/*
 * Holds one generator, built on the first call, which seeding and drawing share.
 */
#include <model/ProgramRandom.h>

namespace oxel::ui::common {

QRandomGenerator& ProgramRandom() {
    static QRandomGenerator generator;
    return generator;
}

void SeedProgramRandom(std::uint32_t seed) {
    ProgramRandom().seed(seed);
}

} // namespace oxel::ui::common
