#pragma once
// Operations on the text of a text layer that the viewer edits: its selection and caret. They post
// nothing; their callers refresh what shows the text.

#include <project/TextLayer.h>

#include <memory>

namespace oxel::ui::composition {

// The whole text becomes the selection and the caret goes to the first token; a text of one token
// gets the caret alone, an empty text nothing.
void SelectAllText(const std::shared_ptr<project::TextLayer>& layer);

} // namespace oxel::ui::composition
