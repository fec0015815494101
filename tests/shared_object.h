// What a dynamic loader learns from an ELF shared object before running any
// of its code: the libraries it needs, the symbol versions it asks of them,
// the symbols it offers and whether its code must be patched at load time.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace itest {

struct VersionReference {
    std::string library;  // e.g. "libc.so.6"
    std::string version;  // e.g. "GLIBC_2.34"
};

struct SharedObject {
    std::vector<std::string> needed;
    std::vector<VersionReference> versionReferences;
    std::vector<std::string> exported;  // defined global and weak dynamic symbols
    bool textRelocations = false;
};

// Reads a 64-bit little-endian ELF file's dynamic section, dynamic symbol
// table and version needs.
std::expected<SharedObject, std::string> ReadSharedObject(const std::filesystem::path& path);

// The newest of the "GLIBC_x.y[.z]" versions referenced, or "" when none is.
std::string NewestGlibcVersion(const SharedObject& object);

}  // namespace itest
