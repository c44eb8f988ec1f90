#pragma once
// The program's one pseudo-random generator, seeded once at start-up; every part of the program
// that needs a non-cryptographic random number draws from it.

#include <settings/LorvexAppApi.h>

#include <QRandomGenerator>

#include <cstdint>

namespace oxel::ui::common {

QRandomGenerator& ProgramRandom();
// Seeds the generator; start-up calls it once with the milliseconds of the time of day.
LORVEX_APP_API void SeedProgramRandom(std::uint32_t seed);

} // namespace oxel::ui::common
