#pragma once
// Oil Painting: every pixel takes the average colour of the most strongly represented brightness
// class among its neighbours, vertically then horizontally, three times over.

#include <framework/PluginEntry.h>

#include <string>

namespace oxel::modules::oil_painting {

const framework::ModuleDefinition& Definition();

// The fragment stage for n brightness classes; the backup form indexes the bins only by loop.
std::string BinVoteFragmentSource(int classes, bool backup);

// Tests only (defined in the unit-test object, not in the module): makes the primary programs fail
// to compile, so that the backup series is built.
void ForceBackupShaders(bool force);

} // namespace oxel::modules::oil_painting
