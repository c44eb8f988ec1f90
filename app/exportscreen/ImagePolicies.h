#pragma once
// How an image-sequence export writes one rendered frame: through QImage for PNG, JPEG and BMP,
// through OpenEXR for EXR. Policies hold no state; WriteImage is true when the file was written.
// Each image is encoded in memory and stored as the program stores its other files (a temporary
// file renamed over the name once whole): a full disk or a kill never leaves a truncated image, and
// a failed write leaves what had the name. On false, systemError (when given) is the system's error
// number of the write, or 0 when the picture could not be encoded.

#include <exportscreen/ExportJobs.h>
#include <settings/LorvexAppApi.h>

#include <QString>

#include <string>

namespace oxel::ui::exportscreen {

// The buffer holds bytes in the channel order of the record's colour depth; it is wrapped, not
// copied. The format name given to QImage is the extension.
struct QImage_ImagePolicy {
    LORVEX_APP_API static bool WriteImage(const ImageSequenceData& data, void* buffer, const QString& path,
                                          const QString& extension, int* systemError = nullptr);
};

// The buffer holds 32-bit floats in the channel order of the record's colour depth.
struct OpenEXR_ImagePolicy {
    static bool WriteImage(const ImageSequenceData& data, void* buffer, const QString& path,
                           const QString& extension, int* systemError = nullptr);
};

// Writes a scan-line EXR file of FLOAT channels "R", "G", "B" (and "A" for the four-channel
// order), top row first, compressed by OpenEXR's method compression - 1000 (none, RLE, ZIPS, ZIP,
// PIZ, PXR24, B44, B44A); a code outside 1000 to 1007 writes it uncompressed. False when the file
// could not be written; nothing throws.
LORVEX_APP_API bool WriteExrImage(const std::string& path, int width, int height, const float* pixels,
                                  int colorDepth, int compression, int* systemError = nullptr);

} // namespace oxel::ui::exportscreen
