#pragma once
// SHA-256 as lower-case hex, incremental hashing, and standard Base64 with padding.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/error.hpp"

namespace orvane {

std::string sha256_hex(std::span<const std::uint8_t> bytes);
std::string sha256_hex(std::string_view bytes);

// Feeds data in pieces (files hashed through a fixed buffer).
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;
  void update(std::span<const std::uint8_t> bytes);
  void update(std::string_view bytes);
  std::string hex();  // finishes the digest

 private:
  struct State;
  std::unique_ptr<State> state_;
};

std::string base64_encode(std::span<const std::uint8_t> bytes);
// Strict decoding: standard alphabet, "=" padding required, no white space.
Result<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace orvane
