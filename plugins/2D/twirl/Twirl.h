#pragma once
// Twirl: turns the layer around a centre by an angle that fades from full at the centre to none
// at the radius.

#include <framework/PluginEntry.h>

namespace oxel::modules::twirl {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::twirl
