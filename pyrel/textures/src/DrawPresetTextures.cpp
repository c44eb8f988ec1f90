// Writes the preset textures into a folder: pyrel_preset_textures <folder> [cell size in pixels]
#include <pyreltextures/PresetTextures.h>

#include <QDir>

#include <cstdio>
#include <cstdlib>

// The exit status is 2 for bad arguments, 1 when the folder or a file cannot be made, and 0 on
// success.
int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: pyrel_preset_textures <folder> [cell size]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // atoi gives 0 for text that is not a number, so the range check below refuses it too.
    const int cell = argc == 3 ? std::atoi(argv[2]) : 64;
    if (cell < 4 || cell > 1024) {
        std::fprintf(stderr, "pyrel_preset_textures: the cell size must be 4 to 1024 pixels\n");
        return 2;
    }
    // WritePresetTextures does not create the folder, so this has to come first.
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "pyrel_preset_textures: cannot make %s\n", argv[1]);
        return 1;
    }
    const std::string failed = oxel::pyrel::textures::WritePresetTextures(folder, cell);
    if (!failed.empty()) {
        std::fprintf(stderr, "pyrel_preset_textures: cannot write %s\n", failed.c_str());
        return 1;
    }
    return 0;
}
