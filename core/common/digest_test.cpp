/*
 * Tests SHA-256 against known digests and against feeding the same bytes in pieces. Tests Base64
 * with round trips for every remainder of the input length, and with the exact error text for each
 * way strict decoding refuses a text.
 */
#include "core/common/digest.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(Sha256, KnownDigests) {
  EXPECT_EQ(sha256_hex(std::string_view("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex(std::string_view("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256, PiecesGiveTheSameDigestAsTheWhole) {
  Sha256 hasher;
  hasher.update(std::string_view("a"));
  hasher.update(std::string_view(""));
  hasher.update(std::string_view("bc"));
  // The empty update adds nothing, so the three pieces give the digest of "abc"; hex() then
  // re-initialises the context.
  EXPECT_EQ(hasher.hex(), sha256_hex(std::string_view("abc")));
  // A finished hasher starts over.
  EXPECT_EQ(hasher.hex(), sha256_hex(std::string_view("")));
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Base64, RoundTripsEveryRemainder) {
  // The inputs run from no bytes left over to two bytes left over. For "f", 0x66 splits into
  // 011001 (25, 'Z') and 10 padded to 100000 (32, 'g'), then two pads.
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\xfe", "//4="}};
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(base64_encode(bytes_of(plain)), encoded);
    const auto decoded = base64_decode(encoded);
    ASSERT_TRUE(decoded) << encoded;
    EXPECT_EQ(*decoded, bytes_of(plain));
  }
  std::vector<std::uint8_t> all(256);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(base64_decode(base64_encode(all)).value(), all);
}

TEST(Base64, RefusesWithTheDecoderTexts) {
  // Symbols print as decimal byte values (newline 10, space 32, '-' 45, '=' 61), and offsets count
  // from the text's start. "Zg==Zg==" fails at offset 2 because '=' is no symbol outside the last
  // group. "Zh==" fails because 'h' (33) sets low bits that the single decoded byte leaves unused.
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"Zm9v\nYg==", "Invalid symbol 10, offset 4."},
      {"Zm 9v", "Invalid symbol 32, offset 2."},
      {"Zm9v-A==", "Invalid symbol 45, offset 4."},
      {"Zg==Zg==", "Invalid symbol 61, offset 2."},
      {"Z===", "Invalid symbol 61, offset 1."},
      {"Zg=a", "Invalid symbol 61, offset 2."},
      {"Zm9vY", "Invalid input length: 5"},
      {"Zg", "Invalid padding"},
      {"Zm8", "Invalid padding"},
      {"Zg=", "Invalid padding"},
      {"Zh==", "Invalid last symbol 104, offset 1."},
      {"Zm9=", "Invalid last symbol 57, offset 2."},
  };
  for (const auto& [encoded, message] : cases) {
    const auto decoded = base64_decode(encoded);
    ASSERT_FALSE(decoded) << encoded;
    EXPECT_EQ(decoded.error().text(), message) << encoded;
  }
}

}  // namespace
}  // namespace orvane
