// `--set NAME_OR_ID=VALUE`: which parameter, and the value to give it.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmorhost {

struct SetOption {
    std::string target;  // a parameter title or a numeric id
    // A normalised value 0..1, or a text for the plug-in to parse
    // (getParamValueByString), written "text:..." on the command line.
    std::variant<double, std::string> value;
};

std::expected<SetOption, std::string> ParseSetOption(std::string_view argument);

struct ParameterName {
    uint32_t id;
    std::string title;
};

// The parameter whose title matches `target` ignoring ASCII case, else the
// one whose id is `target` written in decimal.
std::expected<uint32_t, std::string> ResolveParameter(std::string_view target,
                                                      const std::vector<ParameterName>& parameters);

}  // namespace velmorhost
