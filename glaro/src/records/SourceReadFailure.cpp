/*
 * Builds the exception for an unusable clip file; a missing file outranks a short one, so with
 * both flags set the message says not found and shorterThanClip_ is stored as false.
 */
#include <glaro/SourceReadFailure.h>

namespace oxel::glaro {

SourceReadFailure::SourceReadFailure(std::wstring path, bool missing, bool shorterThanClip)
    : std::runtime_error(missing           ? "A clip's file could not be found at its location."
                         : shorterThanClip ? "A clip's file is shorter than the clip."
                                           : "A clip's frame could not be read from its file."),
      path_(std::move(path)), missing_(missing), shorterThanClip_(shorterThanClip && !missing) {}

SourceReadFailure::~SourceReadFailure() = default;

} // namespace oxel::glaro
