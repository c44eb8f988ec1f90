#pragma once
// Selects a document class's XML-reading constructor among its other constructors.

namespace oxel::project {

struct Deserializer {};

} // namespace oxel::project
