#include "tools/velmor-host/command_line.h"

#include "tools/velmor-host/numbers.h"

#include <algorithm>

namespace velmorhost {

std::optional<std::string> OptionValue(const std::vector<std::string>& args, size_t& i) {
    const std::string& arg = args[i];
    const size_t eq = arg.find('=');
    if (eq != std::string::npos) return arg.substr(eq + 1);
    if (i + 1 < args.size()) return args[++i];
    return std::nullopt;
}

std::expected<CommandLine, std::string> ParseCommandLine(const std::vector<std::string>& args,
                                                         const std::vector<std::string>& allowed) {
    CommandLine cl;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!arg.starts_with("--")) {
            cl.positional.push_back(arg);
            continue;
        }
        const size_t eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        if (std::ranges::find(allowed, name) == allowed.end())
            return std::unexpected("unknown option " + name + " (try --help)");
        if (name == "--no-tail") {
            if (eq != std::string::npos) return std::unexpected("option --no-tail takes no value");
            cl.noTail = true;
            continue;
        }
        const std::optional<std::string> given = OptionValue(args, i);
        if (!given) return std::unexpected("option " + name + " needs a value");
        const std::string& value = *given;

        if (name == "--set") {
            auto set = ParseSetOption(value);
            if (!set) return std::unexpected(set.error());
            cl.sets.push_back(std::move(*set));
            cl.setPositions.push_back(cl.positional.size());
        } else if (name == "--automate") {
            cl.automate = value;
        } else if (name == "--state") {
            if (value.empty()) return std::unexpected("--state expects a state file");
            cl.state = value;
        } else if (name == "--block") {
            const auto n = ParseNumber<int32_t>(value);
            if (!n || *n <= 0 || *n > kMaxBlock)
                return std::unexpected("--block expects a whole number of frames from 1 to " +
                                       std::to_string(kMaxBlock) + ", got \"" + value + "\"");
            cl.block = *n;
        } else if (name == "--rate") {
            const auto hz = ParseNumber<int32_t>(value);
            if (!hz || *hz < 1 || *hz > kMaxRate)
                return std::unexpected("--rate expects a whole sample rate in Hz from 1 to " +
                                       std::to_string(kMaxRate) + ", got \"" + value + "\"");
            cl.rate = *hz;
        } else if (name == "--seconds") {
            const auto s = ParseNumber<double>(value);
            if (!s || *s <= 0 || *s > 3600)
                return std::unexpected("--seconds expects a duration in seconds (up to 3600), got \"" + value + "\"");
            cl.seconds = *s;
        }
    }
    return cl;
}

}  // namespace velmorhost
