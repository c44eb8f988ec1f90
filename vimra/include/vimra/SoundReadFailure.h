#pragma once
// What a mix for an export throws when a clip's sound cannot be read as its time line needs it:
// the file is gone, its data ends before the sound does, its conformed copy is not made, or the
// file changed after the copy was made. An export stops on it and names the file: silence, or the
// sound of the file as it was, would pass for the clip's sound.

#include <vimra/VimraApi.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace oxel::vimra {

// Bits of the mixers' flags.
enum MixFlags : int {
    MixAtGivenRate = 1, // mix at the rate given, not at the time line's own
    MixForExport = 2,   // a clip's sound that cannot be read throws SoundReadFailure, never silence
};

class VIMRA_API SoundReadFailure : public std::runtime_error {
public:
    enum Reason : std::int32_t {
        FileMissing = 0,    // nothing is at the path any more
        FileUnreadable = 1, // the samples the clip needs do not come
        NotConformed = 2,   // the conformed copy the mix reads is not there
        SourceChanged = 3,  // the file changed after its conformed copy was made
    };

    SoundReadFailure(std::wstring path, Reason reason);
    ~SoundReadFailure() override;

    const std::wstring& Path() const noexcept { return path_; }
    Reason Why() const noexcept { return reason_; }

private:
    std::wstring path_;
    Reason reason_;
};

} // namespace oxel::vimra
