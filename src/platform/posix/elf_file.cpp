/*
 * Inspects ELF files without loading them. checkElfHeader judges from the first 20 bytes whether a
 * file is an ELF object for this processor, word size and byte order. readFileVersionNote looks
 * through the section table for the first note named kFileVersionOwner of type 1 and returns its
 * descriptor bytes. Both read through FileReader, which opens only regular files and bounds every
 * positioned read by the size taken at open. The note search runs from readFileVersionNote to
 * findNote for the file's class, and then to noteIn over each SHT_NOTE section's bytes.
 */
#include "platform/posix/elf_file.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>

namespace platform::posix {

namespace {

constexpr std::uint32_t kFileVersionNoteType = 1;
constexpr char kFileVersionOwner[] = "FileVersion";

#if defined(__x86_64__)
constexpr unsigned kNativeMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kNativeMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr unsigned kNativeMachine = EM_386;
#elif defined(__arm__)
constexpr unsigned kNativeMachine = EM_ARM;
#elif defined(__riscv)
constexpr unsigned kNativeMachine = EM_RISCV;
#else
#error "the ELF machine of this processor is not known here"
#endif
// Compared with EI_CLASS, so that a library of the other word size is reported as WrongMachine.
constexpr unsigned char kNativeClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;

// The file, read in place: only the parts asked for, with positioned reads.
class FileReader {
  public:
    // O_NONBLOCK keeps the open itself from waiting on a FIFO. A path that fails to open or to
    // stat, or is not a regular file, leaves fd_ at -1 and size_ at 0, so every read fails.
    explicit FileReader(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
        struct stat st {};
        // Only a regular file: a FIFO or a device would block or never end.
        if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) close();
        if (fd_ >= 0) size_ = static_cast<std::uint64_t>(st.st_size);
    }
    ~FileReader() { close(); }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    bool open() const { return fd_ >= 0; }
    std::uint64_t size() const { return size_; }

    // Reads `n` bytes at `offset`; false when they lie outside the file or cannot be read.
    bool readAt(std::uint64_t offset, void* out, std::size_t n) const {
        // The test is written as size_ - offset < n so that offset + n cannot overflow: in a
        // 100-byte file, offset 96 with n 8 fails and offset 92 with n 8 passes. Short reads loop
        // until all n bytes arrive, EINTR retries, and end of file or an error fails.
        if (fd_ < 0 || offset > size_ || size_ - offset < n) return false;
        auto* to = static_cast<char*>(out);
        while (n > 0) {
            const ssize_t got = ::pread(fd_, to, n, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            to += got;
            offset += static_cast<std::uint64_t>(got);
            n -= static_cast<std::size_t>(got);
        }
        return true;
    }
    template <typename T>
    bool readAt(std::uint64_t offset, T& out) const {
        // Asks for the object's full size, so a partial header or array counts as a failure.
        return readAt(offset, &out, sizeof out);
    }

  private:
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_;
    std::uint64_t size_ = 0;
};

// A 32-bit word at `at`, in host byte order, or 0 when fewer than four bytes remain there, so a
// truncated note header reads as zeros instead of past the buffer.
std::uint32_t word(const std::vector<std::uint8_t>& bytes, std::uint64_t at) {
    std::uint32_t w = 0;
    if (at <= bytes.size() && bytes.size() - at >= sizeof w)
        std::memcpy(&w, bytes.data() + at, sizeof w);
    return w;
}

// Rounds up to a multiple of 4, the alignment of note names and descriptors: 5 becomes 8, and 12
// stays 12.
std::uint64_t padded(std::uint64_t n) {
    return (n + 3) & ~std::uint64_t{3};
}

// The version note among the notes of one SHT_NOTE section's bytes.
std::optional<std::vector<std::uint8_t>> noteIn(const std::vector<std::uint8_t>& notes) {
    // Each note is a 12-byte header (name size, descriptor size, type), then the name padded to 4
    // bytes, then the descriptor. The walk stops at the first note whose name or descriptor runs
    // past the section. sizeof kFileVersionOwner counts its terminating NUL, so the name must
    // match including that NUL.
    const std::uint64_t end = notes.size();
    std::uint64_t at = 0;
    while (end - at >= 12) {
        const std::uint64_t nameSize = word(notes, at);
        const std::uint64_t descSize = word(notes, at + 4);
        const std::uint32_t type = word(notes, at + 8);
        const std::uint64_t name = at + 12;
        if (padded(nameSize) > end - name) break;
        const std::uint64_t desc = name + padded(nameSize);
        if (descSize > end - desc) break;
        if (type == kFileVersionNoteType && nameSize == sizeof kFileVersionOwner &&
            std::memcmp(notes.data() + name, kFileVersionOwner, nameSize) == 0)
            return std::vector<std::uint8_t>(
                notes.begin() + static_cast<std::ptrdiff_t>(desc),
                notes.begin() + static_cast<std::ptrdiff_t>(desc + descSize));
        at = desc + padded(descSize);
    }
    return std::nullopt;
}

// A note section larger than this is not a version note's: it is not read.
constexpr std::uint64_t kMostNoteBytes = 1 << 20;

template <typename Ehdr, typename Shdr>
std::optional<std::vector<std::uint8_t>> findNote(const FileReader& file) {
    Ehdr header;
    // A section-header entry size other than the struct's own means the table cannot be read as an
    // array of Shdr, so the search gives up.
    if (!file.readAt(0, header) || header.e_shentsize != sizeof(Shdr)) return std::nullopt;
    // Computed in 64 bits, so at most 65535 entries times the entry size cannot overflow; the
    // whole table must lie inside the file.
    const std::uint64_t tableBytes = std::uint64_t{header.e_shnum} * sizeof(Shdr);
    if (header.e_shoff > file.size() || file.size() - header.e_shoff < tableBytes)
        return std::nullopt;
    std::vector<Shdr> sections(header.e_shnum);
    if (!file.readAt(header.e_shoff, sections.data(), tableBytes)) return std::nullopt;
    for (const Shdr& section : sections) {
        // Sections over 1 MiB, and those whose bytes cannot be read, are passed over; the first
        // matching note in table order wins.
        if (section.sh_type != SHT_NOTE || section.sh_size > kMostNoteBytes) continue;
        std::vector<std::uint8_t> notes(section.sh_size);
        if (!file.readAt(section.sh_offset, notes.data(), notes.size())) continue;
        if (auto note = noteIn(notes)) return note;
    }
    return std::nullopt;
}

}  // namespace

// Reads e_ident plus e_type and e_machine, 20 bytes in all. A shorter file, or one not starting
// with the ELF magic, is NotElf. The machine is copied in host order, which is meaningful only
// when the file's byte order is the host's, and the same test checks that.
ElfFit checkElfHeader(const std::string& path) {
    unsigned char ident[EI_NIDENT + 4] = {};
    if (!FileReader(path).readAt(0, ident)) return ElfFit::NotElf;
    if (std::memcmp(ident, ELFMAG, SELFMAG) != 0) return ElfFit::NotElf;
    std::uint16_t machine = 0;
    std::memcpy(&machine, ident + EI_NIDENT + 2, sizeof machine);
    const bool nativeOrder =
        ident[EI_DATA] == (std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB);
    if (ident[EI_CLASS] != kNativeClass || !nativeOrder || machine != kNativeMachine)
        return ElfFit::WrongMachine;
    return ElfFit::Loadable;
}

// Only little-endian files are searched. The class picks the 32- or 64-bit header and section
// layouts, and any other class gives nothing.
std::optional<std::vector<std::uint8_t>> readFileVersionNote(const std::string& path) {
    const FileReader file(path);
    unsigned char ident[EI_NIDENT];
    if (!file.readAt(0, ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0 ||
        ident[EI_DATA] != ELFDATA2LSB)
        return std::nullopt;
    if (ident[EI_CLASS] == ELFCLASS64) return findNote<Elf64_Ehdr, Elf64_Shdr>(file);
    if (ident[EI_CLASS] == ELFCLASS32) return findNote<Elf32_Ehdr, Elf32_Shdr>(file);
    return std::nullopt;
}

}  // namespace platform::posix
