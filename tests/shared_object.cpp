#include "tests/shared_object.h"

#include <elf.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

namespace itest {
namespace {

class Image {
public:
    explicit Image(std::vector<char> bytes) : bytes_(std::move(bytes)) {}

    // A copy of the T at offset, or nothing when it does not fit.
    template <class T>
    std::optional<T> At(uint64_t offset) const {
        if (offset > bytes_.size() || bytes_.size() - offset < sizeof(T)) return std::nullopt;
        T value;
        std::memcpy(&value, bytes_.data() + offset, sizeof(T));
        return value;
    }

    // The zero-terminated text at offset inside a string table section.
    std::optional<std::string> Text(const Elf64_Shdr& table, uint64_t offset) const {
        if (offset >= table.sh_size || table.sh_offset > bytes_.size() ||
            table.sh_size > bytes_.size() - table.sh_offset)
            return std::nullopt;
        const char* begin = bytes_.data() + table.sh_offset + offset;
        const char* end = bytes_.data() + table.sh_offset + table.sh_size;
        const char* zero = std::find(begin, end, '\0');
        if (zero == end) return std::nullopt;
        return std::string(begin, zero);
    }

private:
    std::vector<char> bytes_;
};

std::unexpected<std::string> malformed(const std::filesystem::path& path, const char* what) {
    return std::unexpected(path.string() + ": " + what);
}

// "GLIBC_2.34" → {2, 34}; nothing for any other name.
std::optional<std::vector<int>> glibcVersion(const std::string& name) {
    constexpr std::string_view prefix = "GLIBC_";
    if (!name.starts_with(prefix)) return std::nullopt;
    std::vector<int> parts;
    const char* p = name.data() + prefix.size();
    const char* end = name.data() + name.size();
    while (true) {
        int part = 0;
        auto [next, ec] = std::from_chars(p, end, part);
        if (ec != std::errc{}) return std::nullopt;
        parts.push_back(part);
        if (next == end) return parts;
        if (*next != '.') return std::nullopt;
        p = next + 1;
    }
}

}  // namespace

std::expected<SharedObject, std::string> ReadSharedObject(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return malformed(path, "cannot be opened");
    Image elf(std::vector<char>(std::istreambuf_iterator<char>(in), {}));

    auto header = elf.At<Elf64_Ehdr>(0);
    if (!header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
        header->e_ident[EI_CLASS] != ELFCLASS64 || header->e_ident[EI_DATA] != ELFDATA2LSB)
        return malformed(path, "not a 64-bit little-endian ELF file");
    if (header->e_shentsize != sizeof(Elf64_Shdr)) return malformed(path, "unexpected section header size");

    std::vector<Elf64_Shdr> sections;
    for (uint16_t i = 0; i < header->e_shnum; ++i) {
        auto section = elf.At<Elf64_Shdr>(header->e_shoff + uint64_t{i} * sizeof(Elf64_Shdr));
        if (!section) return malformed(path, "section header outside the file");
        sections.push_back(*section);
    }
    auto linked = [&](const Elf64_Shdr& s) -> const Elf64_Shdr* {
        return s.sh_link < sections.size() ? &sections[s.sh_link] : nullptr;
    };

    SharedObject object;
    bool sawDynamic = false;
    for (const Elf64_Shdr& s : sections) {
        const Elf64_Shdr* strings = linked(s);
        if (s.sh_type == SHT_DYNAMIC && strings != nullptr) {
            sawDynamic = true;
            for (uint64_t at = s.sh_offset; at + sizeof(Elf64_Dyn) <= s.sh_offset + s.sh_size; at += sizeof(Elf64_Dyn)) {
                auto entry = elf.At<Elf64_Dyn>(at);
                if (!entry) return malformed(path, "dynamic section outside the file");
                if (entry->d_tag == DT_NULL) break;
                if (entry->d_tag == DT_NEEDED) {
                    auto name = elf.Text(*strings, entry->d_un.d_val);
                    if (!name) return malformed(path, "needed library name outside its string table");
                    object.needed.push_back(*name);
                }
                if (entry->d_tag == DT_TEXTREL || (entry->d_tag == DT_FLAGS && (entry->d_un.d_val & DF_TEXTREL) != 0))
                    object.textRelocations = true;
            }
        } else if (s.sh_type == SHT_DYNSYM && strings != nullptr) {
            for (uint64_t at = s.sh_offset + sizeof(Elf64_Sym); at + sizeof(Elf64_Sym) <= s.sh_offset + s.sh_size;
                 at += sizeof(Elf64_Sym)) {
                auto symbol = elf.At<Elf64_Sym>(at);
                if (!symbol) return malformed(path, "dynamic symbol outside the file");
                const unsigned bind = ELF64_ST_BIND(symbol->st_info);
                if (symbol->st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK)) continue;
                auto name = elf.Text(*strings, symbol->st_name);
                if (!name) return malformed(path, "symbol name outside its string table");
                object.exported.push_back(*name);
            }
        } else if (s.sh_type == SHT_GNU_verneed && strings != nullptr) {
            uint64_t at = s.sh_offset;
            for (uint64_t n = 0; n < s.sh_info; ++n) {
                auto need = elf.At<Elf64_Verneed>(at);
                if (!need) return malformed(path, "version need outside the file");
                auto library = elf.Text(*strings, need->vn_file);
                if (!library) return malformed(path, "version need names nothing");
                uint64_t auxAt = at + need->vn_aux;
                for (uint16_t k = 0; k < need->vn_cnt; ++k) {
                    auto aux = elf.At<Elf64_Vernaux>(auxAt);
                    if (!aux) return malformed(path, "version entry outside the file");
                    auto version = elf.Text(*strings, aux->vna_name);
                    if (!version) return malformed(path, "version entry names nothing");
                    object.versionReferences.push_back({*library, *version});
                    auxAt += aux->vna_next;
                }
                if (need->vn_next == 0) break;
                at += need->vn_next;
            }
        }
    }
    if (!sawDynamic) return malformed(path, "no dynamic section");
    return object;
}

std::string NewestGlibcVersion(const SharedObject& object) {
    std::string newest;
    std::vector<int> newestParts;
    for (const VersionReference& ref : object.versionReferences) {
        auto parts = glibcVersion(ref.version);
        if (parts && *parts > newestParts) {
            newestParts = *parts;
            newest = ref.version;
        }
    }
    return newest;
}

}  // namespace itest
