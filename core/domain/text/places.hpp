#pragma once
// Places and people written short: the districts and wards of an address, and the full stop
// that closes an abbreviation or a name's initial, which no listener hears as a sentence's end.

#include <string>
#include <string_view>

namespace orvane::text {

// Districts and wards written short: «Q.Tân Bình» is "quận Tân Bình", «P.12» "phường 12",
// «q.Ba Đình», «kp.3», «x.Tân Lập», and a district's number in an address: «P.5, Q7» is
// "phường 5, quận 7". Q., P., TX., TT., KP. before a number or a capitalised name, H. and X.
// before a name only (small letters before a number only glued to it: «p.5»); never a
// person's initial («cầu thủ H. Đức», «của Q. Hải»), a brand's model («Audi Q7») nor a room
// («phòng P.3 và P.4», whose dot is dropped: "P 3").
void read_place_abbreviations(std::string& text);

// The full stop of a title or place written short («PGS. TS. Trần Văn C», «TP. Đà Nẵng») and
// of a name's initial («cầu thủ H. Đức», «Trần Q. Huy», «chị L. cho biết») is dropped before
// the word that goes on, so it makes no sentence end; it stays where nothing follows («ở TP.»).
void drop_abbreviation_stops(std::string& text);

// Whether a written word leads a name that follows it: a title or a city written short («GS»,
// «TP»), or with its stop (`stopped`) a district, ward or town written short («TX.») or a
// name's initial («H.»). The capitalised words after one are that one name.
bool leads_name(std::string_view word, bool stopped);

}  // namespace orvane::text
