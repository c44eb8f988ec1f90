/*
 * Builds the exception for unreadable clip sound: one fixed message, with path and reason
 * alongside.
 */
#include <vimra/SoundReadFailure.h>

namespace oxel::vimra {

SoundReadFailure::SoundReadFailure(std::wstring path, Reason reason)
    : std::runtime_error("The sound of a clip cannot be read."), path_(std::move(path)), reason_(reason) {}

SoundReadFailure::~SoundReadFailure() = default;

} // namespace oxel::vimra
