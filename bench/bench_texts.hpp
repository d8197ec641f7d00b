#pragma once
// Texts the benchmarks share, so that their figures speak of the same work.

#include <string>
#include <string_view>

namespace orvane::bench {

// 300 characters: three sentences, clauses within them.
inline constexpr std::string_view text_300 =
    "Hà Nội là thủ đô của nước Cộng hòa Xã hội chủ nghĩa Việt Nam, một thành phố có lịch sử hơn "
    "một nghìn năm. Mùa thu ở đây trời trong xanh, gió nhẹ và hương hoa sữa lan khắp các con phố "
    "nhỏ. Người dân thường dậy sớm, tập thể dục quanh hồ Hoàn Kiếm rồi ăn một bát phở nóng trước "
    "khi bắt đầu ngày làm việc";

// 3,000 characters: the first sentence of text_300 again and again, cut before the 3,001st.
inline std::string text_3000() {
  const std::string_view sentence = text_300.substr(0, text_300.find('.') + 2);
  std::string text;
  while (text.size() < 4 * 3000) text += sentence;  // a character takes at most four bytes
  // UTF-8: every byte but a continuation byte starts a character.
  std::size_t end = 0;
  for (std::size_t characters = 0; end < text.size(); ++end)
    if ((text[end] & 0xC0) != 0x80 && characters++ == 3000) break;
  text.resize(end);
  return text;
}

}  // namespace orvane::bench
