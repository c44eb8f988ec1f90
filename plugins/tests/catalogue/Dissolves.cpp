#include "Catalogue.h"

namespace oxel::plugintest::catalogue {
namespace {

constexpr auto kTransition = project::AbstractPlugin::TypeVideoTransition;

const Registrar crossDissolve(Row(L"Cross Dissolve", kTransition, "e24bf6ab-9513-4138-b233-e7e689d79e52",
                                  L"Dissolve", {1, 0, 0, 0}, 0));

} // namespace
} // namespace oxel::plugintest::catalogue
