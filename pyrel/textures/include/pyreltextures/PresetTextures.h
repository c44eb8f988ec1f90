#pragma once
// The images of the preset effects' installed textures, drawn by code: soft sprites side by side,
// one per element, with transparent borders, so that the files can be made at build time and
// installed into the textures folder instead of being shipped as binary data.

#include <QImage>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace oxel::pyrel::textures {

// One installed file: its plain name in the textures folder and the element counts with which the
// presets split it. A file split two ways holds sprites that lie whole inside the elements of every
// split.
struct PresetTexture {
    std::string FileName;
    std::vector<std::uint32_t> ElementCounts;
};

// Every file the presets open, each once.
const std::vector<PresetTexture>& PresetTextures();

// The file's image: cellSize pixels high and cellSize times its largest element count wide, ARGB
// with straight alpha. A null image for a name that is not in the table.
QImage DrawPresetTexture(const std::string& fileName, int cellSize);

// Draws every file into folder as PNG. Returns the name of the first file that could not be
// written, or an empty string.
std::string WritePresetTextures(const QString& folder, int cellSize);

} // namespace oxel::pyrel::textures
