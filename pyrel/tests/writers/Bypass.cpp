// Writes past the setters of a particle effect's element tree, one per value of WRITE, for the check
// that none of them compiles; with WRITE 0 only the reads are left, which must compile, so that a
// failure says the write is refused.
#include <pyrel/EmitterSystem.h>
#include <pyrel/Particle3DEffect.h>
#include <pyrel/ParticleSystem.h>
#include <pyrel/TextureList.h>

using namespace oxel::pyrel;

void Touch(Particle3DEffect& effect, EmitterSystem& emitter, ParticleSystem& system, TextureList& textures,
           const EmitterSystemPtr& other) {
    [[maybe_unused]] const std::size_t emitters = effect.EmitterSystems().Count();
    [[maybe_unused]] const std::size_t forces = effect.Forces().Count();
    [[maybe_unused]] const std::size_t systems = emitter.ParticleSystems().Count();
    [[maybe_unused]] const int colorType = system.Color().ColorType;
    [[maybe_unused]] const std::size_t images = textures.Textures().Count();
#if WRITE == 1
    effect.EmitterSystems().Append(other);
#elif WRITE == 2
    effect.Forces().Clear();
#elif WRITE == 3
    effect.Deflectors().Clear();
#elif WRITE == 4
    emitter.ParticleSystems().Clear();
#elif WRITE == 5
    emitter.FreeEmitters().Clear();
#elif WRITE == 6
    system.Color().ColorType = 1;
#elif WRITE == 7
    textures.Textures().Clear();
#endif
    (void)other;
}
