#pragma once
// Clock times: «7h30», «7g30», «18H30», «9h5m10s», «8:05», «2:09:35» and spans of them («8h-10h»,
// «8:00-10:00»), and a race's result with parts of a second («3:45,27»).

#include <string>
#include <string_view>

#include "core/domain/text/frontend.hpp"

namespace orvane::text {

// A dash between two clock times, or between a number and a clock time, is a span of time:
// «8h-10h», «8:00-10:00» and «8-10h» read "... đến ...", never as one time glued to another.
void read_clock_ranges(std::string& text, Dialect dialect);
// «7h30», «12h», «25h»: no range check; «7h5p», «9h5m10s»: minutes and seconds at most 59;
// «7g30», «21g26p», «18H30»: the hour at most 23, the minute at most 59; a bare «6g» or «21H»
// after lúc or before a time of day («6g sáng», «21H TỐI NAY»).
void read_clock_times_with_h(std::string& text, Dialect dialect);
// «chờ 5p», «10p nữa», «nghỉ 5-10p rồi», «nấu chè 15p»: minutes as chat and recipes write
// them, beside a word of waiting or time or after a verb of the kitchen in their clause
// («720p», «phân lớp 2p», «2p là số chẵn» keep their letter); «ngâm 15'», «nghỉ 30'»: minutes
// with a prime after them.
void read_minutes_with_p(std::string& text, Dialect dialect);
void read_minutes_with_prime(std::string& text, Dialect dialect);
// «8:05»: the hour at most 23, the minute at most 59; «2:09:35» with its seconds; «3:45,27»
// a race's result, its seconds with their parts.
void read_colon_times(std::string& text, Dialect dialect);

}  // namespace orvane::text
