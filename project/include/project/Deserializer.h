#pragma once
// An empty tag argument that selects a document class's XML-reading constructor where another
// constructor takes the same leading arguments.

#include <project/ProjectApi.h>

namespace oxel::project {

struct Deserializer {};

} // namespace oxel::project
