#pragma once
// Abbreviations said in full where the words around them or their own parts tell what they
// stand for: ministries joined by «&», abbreviations of several senses, an acronym with a
// place after it in one word, and the letters and abbreviations of chat.

#include <optional>
#include <string>
#include <string_view>

namespace orvane::text {

// Abbreviations read by their parts or the words around them before the number rules read
// those: capitals joined by «&» that the acronym table knows as one word are that entry, with
// "và" where the «&» stands when the entry has no "và" of its own («TN&MT» is "tài nguyên và
// môi trường", «KH&CN» "khoa học và công nghệ"; others are left to the operator «&», "và");
// abbreviations that stand for several words read by the form after them or by the words
// around them («DT 120m2» is "diện tích 120m2", «DT: 0912 345 678» "điện thoại: …», «NSX
// 12/03/2024» "ngày sản xuất …", «lỗi của NSX» "nhà sản xuất", «Quý KH» "khách hàng"; alone
// they keep the tables' readings); the levels of Japanese in a clause that speaks of it
// («tiếng Nhật N3» is "en 3", not nitrogen); letters that stand for words of chat: «ng» is
// "người", «j» "gì", «z» "vậy" wherever no word before names a letter and no list of letters,
// number or equation holds them («gen z», «x, y, z», «tìm m để» keep their letters), and «k»,
// «t», «r», «e», «m», «a», «c», «b», «h» are "không", "tôi", "rồi", "em", "mình", "anh", "chị",
// "bạn", "giờ" so only in a sentence that holds another form of chat, a particle that ends a
// message or an «ok» typed small, or right after such a sentence, where the sentence's first
// letter may take its capital («ko sao, e về nhé», «t bận r nha», «Mai đi ăn ko? T bao»;
// «vitamin e», «t đi r» keep theirs); weekdays written
// short, T2-T7 and CN, in a range or a list of weekdays or after a word of a day or of
// opening hours («làm việc T2-T6, nghỉ T7 và CN» is "làm việc thứ hai đến thứ sáu, nghỉ thứ
// bảy và chủ nhật"; «tầng T2» keeps its letters).
void read_abbreviations_before_numbers(std::string& text);

// An acronym of the table with a place or a level written after it in the same word, both
// read: «UBNDTP» is "ủy ban nhân dân thành phố", «MTTQVN» "mặt trận tổ quốc việt nam".
std::optional<std::string> read_acronym_with_suffix(std::string_view word);

// Whether the lower-cased word is a form of chat the phrase table reads («ko», «đc», «ntn»):
// written in capitals, the same letters are an abbreviation of something else.
bool is_chat_form(std::string_view lower_word);

// «ck» in chat is a transfer (the table's "chuyển khoản") in a clause that speaks of money
// («đã ck 500k», «ck tiền điện») or after a word that makes it a verb or names who transfers
// («Đã ck rồi», «nhớ ck nhé», «mai mình ck cho»); elsewhere, and always beside «vk», it is
// "chồng" («vk ck nhà mình», «ck mình đi làm»). «CK» in capitals keeps the table's reading.
void read_chat_abbreviations(std::string& text);

}  // namespace orvane::text
