#include <pyrel/EffectGUID.h>

#include <string>

namespace oxel::pyrel {

const kcore::KtID EffectGUID::Particle3DEffect(std::string("c376a57a-5cbe-44f4-a685-d8713793f306"));

} // namespace oxel::pyrel
