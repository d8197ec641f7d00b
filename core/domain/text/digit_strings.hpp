#pragma once
// Numbers that are no quantities and addresses: codes and phone numbers said digit by digit,
// house and document numbers with "trên", and e-mail addresses.

#include <string>
#include <string_view>

#include "core/domain/text/frontend.hpp"

namespace orvane::text {

// Vehicle plates after their word («biển số 51A-123.45»), codes after their word (postal
// codes too), codes of capitals and digits («L1-07»; «tòa B3.12», «tàu SE3» after their
// building, lot or carriage), area codes, service, emergency and
// switchboard numbers and lists of them, card numbers, numbers in groups that start with 0
// (or +84, read as the 0 it stands for) and numbers of another country's code in groups (its
// plus read "cộng"), read digit by digit.
void read_digit_strings(std::string& text, Dialect dialect);
// A phone number written whole: «0912345678», «+84912345678» (both "không chín một…").
void read_phone_numbers(std::string& text);
// «an.binh@gmail.com» is "an chấm binh a còng gmail chấm com".
void read_mail_addresses(std::string& text, const TextFrontend& frontend);
// Numbers joined by slashes read "trên" between them, a capital glued to one by its name:
// «25/3» is "hai mươi lăm trên ba", «12A/34» "mười hai a trên ba mươi tư".
std::string read_slash_joined(std::string_view numbers, Dialect dialect);
// Numbers joined by slashes that are neither a date nor a share, as the slash's decision
// says: a house's, a class's, a level's or a rank's numbers and round the clock with "trên"
// («số 25/3», «lớp 10/3», «24/7»), a card's month and year («hết hạn 09/27»), a season's
// two years («2023/24»).
void read_slash_numbers(std::string& text, Dialect dialect);
// «15/2020/NĐ-CP», «123/QĐ-UBND»: the numbers with "trên", the code spelled.
void read_document_numbers(std::string& text, Dialect dialect);

}  // namespace orvane::text
