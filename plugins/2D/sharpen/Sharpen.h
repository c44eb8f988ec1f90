#pragma once
// Sharpen: a three-tap sharpening filter run horizontally, vertically or both, on un-premultiplied
// colour so that edges against transparency do not darken.

#include <framework/PluginEntry.h>

namespace oxel::modules::sharpen {

const framework::ModuleDefinition& Definition();

} // namespace oxel::modules::sharpen
