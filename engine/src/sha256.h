#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// SHA-256 (FIPS 180-4) of a byte string held whole in memory. The engine
// hashes only short definitions, and a process that loaded a crypto library
// for them paid for its start-up on every run (see sha256.cpp).
namespace SorvoSHA256 {

std::array<std::uint8_t, 32> digest(std::string_view bytes) noexcept;

}  // namespace SorvoSHA256
