#pragma once
// The record of a text layer, shared by the layer's sources.

#include <project/TextLayer.h>

namespace oxel::project {

struct TextLayer::TextLayer_Impl {
    LayerDimensions dimensions = LayerDimensions::Dimensions2D;
    float minX = 0.0f, maxX = 0.0f, minY = 0.0f, maxY = 0.0f;
    FormatList formats;
    TokenList text;
    EffectInstanceList effects;
    MaskList masks;
    TokenPtr selectionStart;
    TokenPtr selectionEnd;
    TokenPtr cursorPosition;
    bool editingMode = false;
    CursorPositionType cursorRenderPosition = AfterToken;
};

} // namespace oxel::project
