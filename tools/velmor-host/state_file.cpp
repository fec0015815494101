#include "tools/velmor-host/state_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace velmorhost {

std::expected<std::vector<uint8_t>, std::string> ReadStateFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::unexpected("cannot read state file " + path + ": " + std::strerror(errno));
    std::vector<uint8_t> bytes;
    char chunk[4096];
    // read() turns the error of a directory (which opens but does not read)
    // into badbit, where a stream-buffer iterator would throw.
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0)
        bytes.insert(bytes.end(), chunk, chunk + file.gcount());
    if (file.bad()) return std::unexpected("cannot read state file " + path + ": not a readable file");
    return bytes;
}

std::expected<void, std::string> WriteStateFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return std::unexpected("cannot write state file " + path + ": " + std::strerror(errno));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) return std::unexpected("cannot write state file " + path);
    return {};
}

}  // namespace velmorhost
