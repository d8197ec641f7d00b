#include "core/common/digest.hpp"

#include <openssl/evp.h>

#include <array>
#include <fmt/format.h>

namespace orvane {

namespace {

constexpr std::string_view hex_digits = "0123456789abcdef";
constexpr std::string_view base64_alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char base64_pad = '=';
constexpr std::uint8_t not_base64 = 0xFF;

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

constexpr std::array<std::uint8_t, 256> base64_values = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(not_base64);
  for (std::size_t i = 0; i < base64_alphabet.size(); ++i) {
    values[static_cast<unsigned char>(base64_alphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return values;
}();

std::unexpected<Error> invalid_symbol(std::size_t offset, std::uint8_t byte) {
  return fail(fmt::format("Invalid symbol {}, offset {}.", byte, offset));
}

}  // namespace

struct Sha256::State {
  EVP_MD_CTX* context = nullptr;
  ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->context = EVP_MD_CTX_new();
  // Allocation or initialisation of the built-in digest only fails when memory is exhausted.
  if (state_->context == nullptr || EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1) {
    throw std::bad_alloc();
  }
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::span<const std::uint8_t> bytes) {
  EVP_DigestUpdate(state_->context, bytes.data(), bytes.size());
}

void Sha256::update(std::string_view bytes) { update(as_bytes(bytes)); }

std::string Sha256::hex() {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(state_->context, digest.data(), &length);
  std::string out;
  out.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    out.push_back(hex_digits[digest[i] >> 4]);
    out.push_back(hex_digits[digest[i] & 0x0F]);
  }
  // Ready for a fresh digest, so a finished hasher is never left in an unusable state.
  EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr);
  return out;
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
  Sha256 hasher;
  hasher.update(bytes);
  return hasher.hex();
}

std::string sha256_hex(std::string_view bytes) { return sha256_hex(as_bytes(bytes)); }

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  // Sized once and filled through a pointer: the audio lines of a stream are megabytes long,
  // and a capacity check per character cost several times the encoding itself.
  std::string out((bytes.size() + 2) / 3 * 4, '\0');
  char* next = out.data();
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    *next++ = base64_alphabet[(group >> 18) & 0x3F];
    *next++ = base64_alphabet[(group >> 12) & 0x3F];
    *next++ = base64_alphabet[(group >> 6) & 0x3F];
    *next++ = base64_alphabet[group & 0x3F];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t group = std::uint32_t{bytes[i]} << 16;
    if (rest == 2) group |= std::uint32_t{bytes[i + 1]} << 8;
    *next++ = base64_alphabet[(group >> 18) & 0x3F];
    *next++ = base64_alphabet[(group >> 12) & 0x3F];
    *next++ = rest == 2 ? base64_alphabet[(group >> 6) & 0x3F] : base64_pad;
    *next++ = base64_pad;
  }
  return out;
}

// The last group of up to four symbols is checked on its own: padding may appear only there,
// after at least two symbols, the group must be padded to four, and the bits the padding
// leaves unused must be zero. Errors name the first offending byte by its offset.
Result<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  std::vector<std::uint8_t> out;
  if (text.empty()) return out;
  const std::size_t remainder = text.size() % 4;
  const std::size_t last_group = text.size() - (remainder == 0 ? 4 : remainder);
  out.reserve(text.size() / 4 * 3 + 3);

  for (std::size_t i = 0; i < last_group; i += 4) {
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const auto byte = static_cast<std::uint8_t>(text[i + k]);
      const std::uint8_t value = base64_values[byte];
      if (value == not_base64) return invalid_symbol(i + k, byte);
      group = (group << 6) | value;
    }
    out.push_back(static_cast<std::uint8_t>(group >> 16));
    out.push_back(static_cast<std::uint8_t>(group >> 8));
    out.push_back(static_cast<std::uint8_t>(group));
  }

  std::uint32_t group = 0;
  std::size_t symbols = 0;
  std::size_t padding = 0;
  std::size_t first_padding = 0;
  std::uint8_t last_symbol = 0;
  for (std::size_t i = last_group; i < text.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte == base64_pad) {
      if (symbols < 2) return invalid_symbol(i, byte);
      if (padding == 0) first_padding = i;
      ++padding;
      continue;
    }
    if (padding > 0) return invalid_symbol(first_padding, base64_pad);
    const std::uint8_t value = base64_values[byte];
    if (value == not_base64) return invalid_symbol(i, byte);
    last_symbol = byte;
    group |= std::uint32_t{value} << (26 - 6 * symbols);
    ++symbols;
  }
  if (symbols < 2) return fail(fmt::format("Invalid input length: {}", last_group + symbols));
  if ((symbols + padding) % 4 != 0) return fail("Invalid padding");
  const std::size_t bytes = symbols * 6 / 8;
  const std::uint32_t unused_bits = ~std::uint32_t{0} >> (bytes * 8);
  if ((group & unused_bits) != 0) {
    return fail(fmt::format("Invalid last symbol {}, offset {}.", last_symbol, last_group + symbols - 1));
  }
  for (std::size_t k = 0; k < bytes; ++k) out.push_back(static_cast<std::uint8_t>(group >> (24 - 8 * k)));
  return out;
}

}  // namespace orvane
