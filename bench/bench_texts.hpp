#pragma once
// Texts the benchmarks share, so that their figures speak of the same work.

#include <string_view>

namespace orvane::bench {

// 300 characters: three sentences, clauses within them.
inline constexpr std::string_view text_300 =
    "Hà Nội là thủ đô của nước Cộng hòa Xã hội chủ nghĩa Việt Nam, một thành phố có lịch sử hơn "
    "một nghìn năm. Mùa thu ở đây trời trong xanh, gió nhẹ và hương hoa sữa lan khắp các con phố "
    "nhỏ. Người dân thường dậy sớm, tập thể dục quanh hồ Hoàn Kiếm rồi ăn một bát phở nóng trước "
    "khi bắt đầu ngày làm việc";

}  // namespace orvane::bench
