// Reads typed values off the front of a fuzz input. An exhausted input
// reads as zeros, so every byte string is a valid script.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace fuzz {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data, size) {}

    bool Empty() const { return data_.empty(); }
    std::size_t Left() const { return data_.size(); }

    template <class T>
    T Take() {
        unsigned char bytes[sizeof(T)] = {};
        const std::size_t n = std::min(sizeof(T), data_.size());
        if (n > 0) std::memcpy(bytes, data_.data(), n);
        data_ = data_.subspan(n);
        return std::bit_cast<T>(bytes);
    }

    // A value in [0, count); count > 0.
    std::uint32_t Below(std::uint32_t count) { return Take<std::uint8_t>() % count; }
    bool Flag() { return (Take<std::uint8_t>() & 1) != 0; }

    // One of a few interesting values, or any bit pattern.
    double Value() {
        static constexpr double kSpecial[] = {0.0, 1.0, 0.5, -0.0, -1.0, 2.0, 1e-300, 1e300,
                                              __builtin_nan(""), __builtin_inf(), -__builtin_inf(),
                                              0.999999999, 5e-324};
        const std::uint8_t pick = Take<std::uint8_t>();
        if (pick < std::size(kSpecial)) return kSpecial[pick];
        if (pick < 128) return (pick - std::size(kSpecial)) / 114.0;  // spread over [0, 1]
        return Take<double>();
    }

    // The rest of the input.
    std::span<const std::uint8_t> Rest() {
        std::span<const std::uint8_t> rest = data_;
        data_ = {};
        return rest;
    }

private:
    std::span<const std::uint8_t> data_;
};

}  // namespace fuzz
