// Options of the render and bench commands.
#pragma once

#include "tools/velmor-host/set_option.h"

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace velmorhost {

// The largest --block and --rate the tool takes.
inline constexpr int32_t kMaxBlock = 1048576;
inline constexpr int32_t kMaxRate = 1000000;

struct CommandLine {
    std::vector<std::string> positional;
    std::vector<SetOption> sets;
    // For each of `sets`, how many positional arguments came before it, so
    // a command can give a setting to the argument it follows.
    std::vector<size_t> setPositions;
    std::optional<std::string> automate;
    std::optional<int32_t> block;
    std::optional<double> rate;
    std::optional<double> seconds;
    std::optional<std::string> state;
    // render: stop at the input's end instead of rendering the reported tail.
    bool noTail = false;
};

// The value of the option at args[i], after '=' ("--block=256") or as the
// next argument ("--block 256"), which moves i past it; none when it has none.
std::optional<std::string> OptionValue(const std::vector<std::string>& args, size_t& i);

// Options take their value as the next argument or after '='
// ("--block 256", "--block=256"); --no-tail takes none. `allowed` lists the
// option names the command accepts, e.g. {"--set", "--seconds"}.
std::expected<CommandLine, std::string> ParseCommandLine(const std::vector<std::string>& args,
                                                         const std::vector<std::string>& allowed);

}  // namespace velmorhost
