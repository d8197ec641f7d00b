#pragma once
// Abbreviations said in full where the words around them or their own parts tell what they
// stand for: ministries joined by «&», an acronym with a place after it in one word, and the
// chat abbreviation «ck».

#include <optional>
#include <string>
#include <string_view>

namespace orvane::text {

// Abbreviations read by their parts or the words around them before the number rules read
// those: capitals joined by «&» that the acronym table knows as one word are that entry, with
// "và" where the «&» stands when the entry has no "và" of its own («TN&MT» is "tài nguyên và
// môi trường", «KH&CN» "khoa học và công nghệ"; others are left to the operator «&», "và");
// weekdays written short, T2-T7 and CN, in a range or a list of weekdays or after a word of a
// day or of opening hours («làm việc T2-T6, nghỉ T7 và CN» is "làm việc thứ hai đến thứ sáu,
// nghỉ thứ bảy và chủ nhật"; «tầng T2» keeps its letters).
void read_abbreviations_before_numbers(std::string& text);

// An acronym of the table with a place or a level written after it in the same word, both
// read: «UBNDTP» is "ủy ban nhân dân thành phố", «MTTQVN» "mặt trận tổ quốc việt nam".
std::optional<std::string> read_acronym_with_suffix(std::string_view word);

// «ck» in chat is a transfer (the table's "chuyển khoản") in a clause that speaks of money
// («đã ck 500k», «ck tiền điện») or after a word that makes it a verb («Đã ck rồi», «nhớ ck
// nhé»); elsewhere, and always beside «vk», it is "chồng" («vk ck nhà mình», «ck mình đi
// làm»). «CK» in capitals keeps the table's reading.
void read_chat_abbreviations(std::string& text);

}  // namespace orvane::text
