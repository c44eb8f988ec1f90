/*
 * Finds the GNU build id of an ELF image by walking its program headers and the notes in each
 * PT_NOTE segment. All reading goes through a ReadAt function, so the same parser serves any
 * source of bytes; ElfFileBuildId supplies one for a file on disk. Sizes taken from the image are
 * checked before they are used, and a short read counts as failure.
 */
#include "ElfBuildId.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace oxel::ui::crash::minidump {
namespace {

// These two limits bound the loop and the allocation below, whatever sizes a damaged header
// claims.
constexpr std::uint32_t kMaxProgramHeaders = 256;
constexpr std::uint64_t kMaxNoteSegment = 64 * 1024;

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8. Values within 3 of the 32-bit maximum
// wrap to 0.
std::uint32_t Align4(std::uint32_t n) {
    return (n + 3u) & ~3u;
}

} // namespace

bool IsElf(const ReadAt& read) {
    unsigned char magic[SELFMAG];
    return read(0, magic, SELFMAG) == SELFMAG && std::memcmp(magic, ELFMAG, SELFMAG) == 0;
}

std::optional<std::vector<std::uint8_t>> ElfBuildId(const ReadAt& read) {
    Elf64_Ehdr header;
    if (read(0, &header, sizeof header) != sizeof header)
        return std::nullopt;
    // The entry size must match because the loop steps through the table by sizeof(Elf64_Phdr).
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_phentsize != sizeof(Elf64_Phdr) ||
        header.e_phnum > kMaxProgramHeaders)
        return std::nullopt;
    for (std::uint32_t i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr program;
        if (read(header.e_phoff + std::uint64_t(i) * sizeof program, &program, sizeof program) !=
            sizeof program)
            return std::nullopt;
        if (program.p_type != PT_NOTE || program.p_filesz > kMaxNoteSegment)
            continue;
        std::vector<std::uint8_t> notes(program.p_filesz);
        if (read(program.p_offset, notes.data(), notes.size()) != notes.size())
            continue;
        std::size_t at = 0;
        // at never passes the end of the notes, so the subtraction cannot wrap.
        while (notes.size() - at >= sizeof(Elf64_Nhdr)) {
            Elf64_Nhdr note;
            std::memcpy(&note, notes.data() + at, sizeof note);
            at += sizeof note;
            const std::uint64_t name = Align4(note.n_namesz);
            const std::uint64_t desc = Align4(note.n_descsz);
            // The raw sizes are tested first, since a huge one could wrap to 0 in Align4 and pass
            // the sum test.
            if (note.n_namesz > notes.size() || note.n_descsz > notes.size() ||
                name + desc > notes.size() - at)
                break;
            // The name is four bytes long with its closing zero. For a first note with a 20-byte
            // id, at is 12 and the id takes bytes 16 to 35.
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 &&
                std::memcmp(notes.data() + at, "GNU", 4) == 0 && note.n_descsz > 0)
                return std::vector<std::uint8_t>(notes.begin() + std::ptrdiff_t(at + name),
                                                 notes.begin() + std::ptrdiff_t(at + name + note.n_descsz));
            at += name + desc;
        }
    }
    return std::nullopt;
}

// isElf is reported apart from the id, so a caller can tell an ELF file without a build id from a
// file of another kind.
std::optional<std::vector<std::uint8_t>> ElfFileBuildId(const std::string& path, bool* isElf) {
    if (isElf)
        *isElf = false;
    // Only regular files: opening a mapped device could have effects of its own.
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    const ReadAt read = [fd](std::uint64_t offset, void* out, std::size_t size) -> std::size_t {
        std::size_t done = 0;
        // pread may return less than asked, so it is repeated until the end of the file or an
        // error; the parser sees the short count.
        while (done < size) {
            const ssize_t n = pread(fd, static_cast<char*>(out) + done, size - done, off_t(offset + done));
            if (n <= 0)
                break;
            done += std::size_t(n);
        }
        return done;
    };
    const bool elf = IsElf(read);
    if (isElf)
        *isElf = elf;
    std::optional<std::vector<std::uint8_t>> id = elf ? ElfBuildId(read) : std::nullopt;
    close(fd);
    return id;
}

} // namespace oxel::ui::crash::minidump
