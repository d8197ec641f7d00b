#pragma once
// What the tests of readings share (never the system itself): sentences built by crossing the
// forms the reading rules look for with the text around them. Each form stands at the start,
// in the middle and at the end of a sentence, before a comma, in brackets, before a counted
// noun, after each kind of word that tells what a number means, and in lists and ranges of
// its own family. The tables hold the examples a rule was written for; these sentences hold
// its neighbours, so a rule that breaks a reading it never meant to touch shows in the
// snapshot of their readings. Deterministic: no randomness, the same sentences in the same
// order on every run.

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::text::testing {

// A family of forms, the words that give them their meaning, and whether a range of two of
// them is a thing a text writes («từ 7h đến 9h»; a range of codes is not).
struct SentenceFamily {
  std::vector<std::string> forms;
  std::vector<std::string_view> context;  // words written before a form of this family ("{}" for one around it)
  bool ranges = true;
};

// Where a form stands: the text before it and the text after it.
struct Placement {
  std::string_view before;
  std::string_view after;
};

inline constexpr std::array<Placement, 10> PLACEMENTS = {{
    {"", " được ghi nhận hôm qua."},             // the start of the text
    {"Tin vắn. ", " vừa được cập nhật."},         // the start of a later sentence
    {"Báo cáo ghi ", " trong mục cuối."},          // the middle
    {"Báo cáo ghi ", "."},                          // the end, a full stop after
    {"Theo số liệu ", ", mọi việc vẫn ổn."},       // before a comma
    {"Số liệu mới (", ") đã được công bố."},       // in brackets
    {"Có ", " người tham gia."},                   // before a counted noun
    {"Bạn đã thấy ", " chưa?"},                    // before a question mark
    {"Ghi chú: ", ""},                              // after a colon, at the end without a mark
    {"Ngoài ra, ", " và nhiều thứ khác nữa."},     // after a comma, before a conjunction
}};

// Words that tell what a number means, of every kind the rules look for: dates, times,
// prices, calls, places, measures, scores and ratios, sections and versions, people, and
// chemistry. Each family's forms go after some of these too, not only after their own.
inline constexpr std::array<std::string_view, 32> CONTEXT_WORDS = {
    "Ngày",    "Sáng nay",  "Thứ Bảy,",   "Lễ",       "lúc",      "từ",        "đến",         "khoảng",
    "Giá",     "chỉ còn",   "giảm tối đa", "gọi",      "tổng đài", "soạn tin gửi", "phòng",    "lớp",
    "tại",     "số",        "xe khách",   "cao",      "nhảy xa",  "nhiệt độ",  "tốc độ",      "thắng",
    "tỷ số",   "tỷ lệ",     "điều",       "phiên bản", "ông",      "cầu thủ",   "axit",        "Mã",
};

// Forms of one shape written with each of several separators: «23/11», «23-11», «23.11».
inline std::vector<std::string> with_separators(std::initializer_list<std::string_view> shapes) {
  std::vector<std::string> forms;
  for (const std::string_view separator : {"/", "-", "."}) {
    for (std::string_view shape : shapes) {
      std::string form;
      for (const char c : shape) form += c == '~' ? std::string(separator) : std::string(1, c);
      forms.push_back(std::move(form));
    }
  }
  return forms;
}

// An amount over a divisor, crossed: every unit over every unit and time word, glued to its
// number or apart from it, the amount taking turns between an integer and both decimal marks.
inline std::vector<std::string> per_slash_forms() {
  constexpr std::array<std::string_view, 5> AMOUNTS = {"60", "1,8", "6,25", "0,5", "2.5"};
  constexpr std::array<std::string_view, 3> UNITS = {"m", "km", "kg"};
  constexpr std::array<std::string_view, 8> DIVISORS = {"giây", "giờ", "phút", "h", "s", "ngày", "người", "kg"};
  std::vector<std::string> forms;
  std::size_t turn = 0;
  for (const std::string_view unit : UNITS) {
    for (const std::string_view divisor : DIVISORS) {
      if (divisor == unit) continue;
      for (const std::string_view gap : {"", " "}) {
        forms.push_back(std::string(AMOUNTS[turn++ % AMOUNTS.size()]) + std::string(gap) + std::string(unit) + "/" +
                        std::string(divisor));
      }
    }
  }
  return forms;
}

inline std::vector<SentenceFamily> sentence_families() {
  std::vector<SentenceFamily> families;
  // Integers, both decimal marks, thousands groups of both writings, signs.
  families.push_back({{"7", "15", "21", "24", "105", "2024", "1.500", "2.345.678", "10 000", "1 234 567", "3,5",
                       "3.5", "0,25", "12,75", "3.141", "1,000", "4,250,000", "2,345,678", "-5", "-0,5", "007",
                       "0912", "1.000.000", "12.000.000.000"},
                      {"khoảng", "gần", "hơn", "tổng cộng", "đạt", "còn"}});
  // Units glued and apart, and a slash meaning per or over.
  families.push_back({{"5km", "5 km", "1,8m", "2.5 kg", "500g", "3 l", "30°C", "35oC", "30°c", "50m2", "1m68",
                       "15m20", "12 ha", "100 Mbps", "4000mAh", "220V", "3 A", "373 K", "2 GW", "5 ml"},
                      {"Dòng chảy đạt", "tốc độ", "nặng", "pha", "thành tích", "dài"}});
  families.push_back({per_slash_forms(), {"Dòng chảy đạt", "tốc độ", "xe chạy", "gió", "uống", "thịt"}});
  families.push_back({{"80.000đ/kg", "15.000 đồng/lượt", "150k/người", "7,5%/năm", "37%/GDP", "2 viên/ngày",
                       "300.000 đồng/m2/tháng", "1,2%/tháng", "500 kWh/năm", "9,8 m/s2", "4 người/m2", "60 km/h"},
                      {"giá", "lãi suất", "tăng"},
                      false});
  // Dates in every separator: day and month, a full date, month and year.
  {
    SentenceFamily dates{with_separators({"23~11", "2~9", "30~4", "15~8", "8~10", "12~05~2024", "1~5~2024",
                                          "9~2024", "03~2024"}),
                         {"ngày", "Sáng", "Chiều nay", "Thứ Bảy,", "(thứ Hai, {})", "Lễ", "tức", "Hôm qua,",
                          "Trường THCS", "kể từ", "Ngày Nhà giáo Việt Nam", "hạn chót"}};
    dates.forms.push_back("15 - 8 - 1990");
    dates.forms.push_back("15/8 âm lịch");
    families.push_back(std::move(dates));
  }
  // Times in h, g, H and colon forms, with minutes and seconds.
  families.push_back({{"7h", "7h30", "7h05", "21H", "18H30", "7g30", "6g", "14g05", "21h26p", "8:30", "08:05",
                       "2:09:35", "9h5m10s", "21h30m15s", "8h15p30s", "7h5p", "3:45,27", "0h", "23h59", "6g sáng"},
                      {"lúc", "từ", "khoảng", "trước", "về đích sau", "thời gian"}});
  // Money, written whole and short.
  families.push_back({{"150k", "40K", "150K", "45K", "1tr5", "12,5tr", "50.000 VND", "4,250,000 VNĐ",
                       "2,345,678 đồng", "50000d", "$5", "20$", "1.000.000đ", "3,2 tỷ đồng", "500 nghìn", "2.000đ"},
                      {"giá", "chỉ", "giảm tối đa", "đơn từ", "lương", "miễn phí giao hàng đơn từ"}});
  // Codes of letters and digits, formulas and plates.
  families.push_back({{"11A3", "10A1", "Su-27MK", "PS3", "CO2", "H2SO4", "NaCl", "L1-07", "B2-05", "Q7", "U23",
                       "RON92", "MP3", "4G", "5G", "PM2.5", "51B-234.56", "30G-678.90", "H5N1", "COVID-19", "A4",
                       "F1", "T+2", "Km 27+300", "15/2020/NĐ-CP", "123/QĐ-UBND", "2.07", "iPhone 15"},
                      {"lớp", "máy bay", "máy chơi game", "khí", "phòng", "xe", "quận", "dòng"},
                      false});
  // Abbreviations and initials with their stops.
  families.push_back({{"TP. Đà Nẵng", "TP.HCM", "PGS. TS. Trần Văn C", "GS.TS Nguyễn Văn A", "GS. Trần Văn Thọ",
                       "TX. Hương Thủy", "H. Đức", "Q.Tân Bình", "P.12", "Q.3", "q.Ba Đình", "p.Bến Nghé",
                       "h.Đông Anh", "kp.3", "Trần Q. Huy", "ThS. Lê B", "TS.BS Trần C", "Tp. Huế", "TAND H.Thạch Thất",
                       "P.5, Q7"},
                      {"tại", "ở", "ông", "cầu thủ", "thuộc", "phòng"},
                      false});
  // Phone, service and code numbers, and numbers with signs.
  families.push_back({{"+84912345678", "+84 912 345 678", "+84 91 234 5678", "+1 202 555 0143", "+65.6123.4567",
                       "+1.800.555.0199", "0912 345 678", "0912345678", "091.234.5678", "(028) 3829 1234",
                       "1900 6789", "114", "113", "8079", "+5", "5 + 3", "2 × 3", "x = 2", "a ≥ 5", "50%",
                       "5-10%", "1/2", "3/4", "24/7", "2/3 %"},
                      {"gọi", "gọi cứu hỏa", "gọi công an", "hotline", "liên hệ", "soạn tin DK gửi"},
                      false});
  // Pairs and runs of numbers: scores, ratios, ranges and sequences.
  families.push_back({{"3-1", "2-3", "5:3", "1:2", "4-3-3", "12-34-56", "28-32", "1:1", "102:99", "0-0"},
                      {"thắng", "hòa", "tỷ số", "tỷ lệ", "sơ đồ", "nhiệt độ"},
                      false});
  // Web and mail addresses: with a scheme, after www, by their top-level domain, with a path.
  families.push_back({{"www.sokhdt.hanoi.gov.vn", "https://dichvu.example.vn/tra-cuu", "vnexpress.net", "Tiki.vn",
                       "http://thanhnien.vn/thoi-su/", "WWW.VNPT.VN", "www.bhxh.gov.vn", "24h.com.vn",
                       "an.binh@gmail.com", "hotro.kh@vnpt.com.vn"},
                      {"xem tại", "truy cập", "website", "email", "địa chỉ", "trang"},
                      false});
  // Abbreviations said in full, by their parts or by the words around them, and capitals.
  families.push_back({{"SĐT", "sđt", "KTX", "MST", "CSKH", "BKS", "HSSV", "CMND", "CCCD", "TN&MT", "KH&CN",
                       "GD&ĐT", "UBNDTP", "MTTQVN", "CMT8", "EU", "BOT", "VIP", "HOT", "ck", "vk ck", "CN", "CTV", "SVĐ",
                       "DNNN", "CSDL", "Mr.", "Mrs"},
                      {"số", "dự án", "gói", "khối", "đã", "ngã tư", "Sở", "liên hệ", "thứ 7 và"},
                      false});
  // Runs of digits that are codes or padded counts, by the words before and after them.
  families.push_back({{"1029", "03", "007", "0123 456 789", "482913", "FT24123ABC", "DH1029"},
                      {"TK", "mã đơn", "Ref:", "số tài khoản", "Mã OTP của bạn là", "Nộp", "trong", "ngày"},
                      false});
  // Money with a comma, and with a sign glued to it.
  families.push_back({{"$2,500", "120,000VND", "2,500 USD", "$2,50", "1,500 kg", "-120.000đ", "+50.000đ", "€1,200"},
                      {"Lương", "Giá", "TK 1029", "Số dư:", "biến động"},
                      false});
  // Versions after the names of products and standards, and numbers that only look like one.
  families.push_back({{"PCIe 4.0", "USB 3.0", "HDMI 2.1", "Web 3.0", "4.0", "3.0 GHz", "6.5", "v2.5"},
                      {"khe", "cổng", "chuẩn", "công nghiệp", "IELTS", "CPU"},
                      false});
  // Roman numerals after a level or a period, and a plus after a number.
  families.push_back({{"I", "II", "V", "3+ năm", "18+", "OPEC+", "6+"},
                      {"cấp độ", "học kỳ", "giai đoạn", "Phụ lục", "yêu cầu", "phim", "trẻ"},
                      false});
  return families;
}

// A rule's nearest neighbours: each form of a family in every frame of it, so that a form
// read in one frame («Tối mai, 5/11,») is read in its neighbours too (without the comma, in
// brackets, at the start and the end, in lists joined by commas and by "và"). "{}" in a
// frame takes the form; "{2}" takes a second form of the family, for lists and ranges.
struct NeighbourFamily {
  std::vector<std::string_view> forms;
  std::vector<std::string_view> frames;
};

inline std::vector<NeighbourFamily> neighbour_families() {
  return {
      // Days and months after every word that names the day, one and two digits, each
      // separator, with and without a comma, in brackets, and in lists and spans of days.
      {{"5/11", "15/11", "5-11", "05.11", "3/2", "30/4"},
       {"Hôm nay {} có mưa.", "Hôm qua, {} trời rét.", "Ngày mai ({}) khai giảng.", "Sáng nay {}, trời nắng.",
        "Tối mai, {}, có bắn pháo hoa.", "Tuần sau {} họp.", "Thứ Hai, {} có họp.", "Chủ nhật {} nghỉ.",
        "Mưa lớn vào chiều qua {}.", "Đêm nay ({}) trời lạnh", "Hẹn gặp ở đường {}.", "Tắc đường ở đại lộ {} và phố {2}.",
        "Thi vào các ngày 1, {}.", "Thi vào các ngày 1 và {}.", "Lễ {}, {2} năm nay được nghỉ."}},
      {{"2-14/9", "12-14/9", "1-3/5"}, {"Nghỉ từ {}.", "Từ {} có mưa.", "Tuần tới ({}) trời rét."}},
      // Hours with g, h and a colon, alone and in spans, with a time of day or lúc.
      {{"8g", "8h", "8g30", "8:30", "20h"},
       {"Đến {} tối nhé.", "Họp lúc {}.", "Từ {} đến 10g sáng.", "{}-10g tối mai có điện.", "Mở cửa từ {} tới 17g.",
        "Ca trực ({} - {2}) đã đổi."}},
      // Emergency and service numbers after their service, a line or gọi, alone and listed.
      {{"111", "112", "113", "114", "115"},
       {"Gọi {} ngay.", "Báo cháy: {}", "Đường dây nóng {} miễn phí.", "Cấp cứu {} đã có mặt.", "Số khẩn cấp {}.",
        "Tổng đài bảo vệ trẻ em {} hoạt động 24/24.", "Cứu hỏa {}, công an {2}.", "Cấp cứu {} bệnh nhân."}},
      // Initials in lists joined by commas and by "và", with an invisible character too.
      {{"T. Hoài", "N. Tuân", "V. Thanh", "Q. Hải", "H. Đức"},
       {"Nhà văn {} và {2} đến dự.", "Các cầu thủ {}, {2} lên tuyển.", "Cầu thủ {} ghi bàn.", "Chị {} cho biết.",
        "Nhà thơ {}\u200B, {2}."}},
      // Codes of buildings, lots and carriages.
      {{"B3.12", "A2-05", "SE3", "C1"},
       {"Căn hộ ở tòa {}.", "Bán lô {} giá tốt.", "Tàu {} đến ga lúc 4g50.", "Khu {} có 3 tòa.", "(tòa nhà {})"}},
      // Flight numbers after the word of a flight, with a blank inside, in brackets and listed.
      {{"VN215", "VJ133", "QH1521", "VN 215"},
       {"Chuyến bay {} hạ cánh lúc 14h.", "Hãng hủy chuyến {} do bão.", "Chuyến bay số hiệu {} bị chậm.",
        "Các chuyến bay {}, {2} bị hoãn.", "Khách đi chuyến bay ({}).", "Khách đi chuyến {}"}},
      // Weekdays written short, in ranges and lists, after a word of a day or of opening hours.
      {{"T2", "T6", "T7", "CN"},
       {"Làm việc {}-{2}.", "Mở cửa {} - {2} hằng tuần.", "Nghỉ {} và {2}.", "Học {}, {2} nhé", "Sáng {} có chợ.",
        "Lên tầng {} nhé.", "Chọn mẫu {}."}},
      // Ranges between values with their units, currencies and signs, slashes before numbers
      // and signs glued to money.
      {{"18°C-25°C", "18°C - 25°C", "30.000đ-45.000đ", "30.000-45.000đ", "1,5kg-2kg", "$5-$10", "5$-10$",
        "-5 - -1", "100.000 VNĐ - 200.000 VNĐ", "7 lít/100km", "5mg/1kg", "2 viên/ngày x 3 lần", "196€×8",
        "€12×3", "50.000đ×3", "OPEC+", "220V-240V", "5V-3A", "2.4GHz/5GHz", "8tr + thưởng"},
       {"Mức {}.", "{}, theo báo cáo.", "Dao động ({}) trong ngày", "Ghi chú: {}"}},
      // A slash between a share's numbers and a date's, after the words that decide it and
      // before what a share is taken of.
      {{"2/3", "1/3", "28/11", "20/12", "30/4"},
       {"Nêm thêm đường, {} thìa nước mắm.", "Tối qua, {} khán giả bỏ về sớm.", "Hạn chót {} phải nộp.",
        "Nộp trước {} nhé.", "Lớp {} đi tham quan.", "Huyết áp {}.", "Em được {} điểm.",
        "Khoảng {} số hộ, {2} diện tích."}},
      // A card's month and year and a season's years after their words.
      {{"09/27", "2023/24", "2023/2024", "03/2027", "2025/26"},
       {"Thẻ hết hạn {}.", "HSD: {}", "Mùa giải {} kết thúc.", "Năm học {}.", "Mùa giải {} V.League khởi tranh."}},
      // A dash between a score's numbers after a result or between sides, and a range's.
      {{"2-1", "3-0", "1-1"},
       {"Việt Nam vượt qua Malaysia {}.", "Arsenal {} Chelsea.", "Đội nhà đánh bại Thái Lan {}, {2}.",
        "Cần {} người.", "Nhiệt độ Hà Nội {}."}},
      // Ranges of values whose unit is inside the number or carries a power, and models' codes.
      {{"1m2-1m5", "1m60 - 1m70", "20m2-30m2", "i5-12400F", "5-5600X"},
       {"Cao {}.", "Trẻ em {} mua vé nửa giá.", "Chip {} mạnh."}},
      // Money, units and widths of shops, recipes and property ads.
      {{"2ty3", "5tỷ2", "0Đ", "500gr", "2 tbsp", "1/2 tsp", "450 kcal", "6m5", "4m25"},
       {"Giá {}.", "Nhà rộng {}, dài {2}.", "Thêm {} nữa", "({})"}},
      // Abbreviations of several senses with their cue after them or before them, and alone.
      {{"DT 120m2", "DT: 0912 345 678", "MT 6m5", "NSX 12/03/2024", "HK II", "SD: 1.500.000đ", "BH 24 tháng",
        "ký HĐ thuê nhà", "DT", "NSX", "HĐ", "KH"},
       {"{}.", "Ghi chú: {}", "Xem lại {}, {2}.", "Quý khách kiểm tra {} nhé.", "Lỗi của {} ({2})"}},
      // A statement's codes and signed amounts, hidden digits and codes of letters after their
      // word, and minutes with a prime or a p after a verb of the kitchen.
      {{"****1234", "...6789", "2409ABC123", "-350.000d", "15'", "20p"},
       {"TK {} ok.", "Thẻ {} vừa giao dịch.", "Đơn hàng {}, ngâm thêm {2} nhé", "Nấu {} là xong", "({})"}},
      // Letters of chat, in a sentence of chat and outside one, after a word that names a letter
      // and in a list of letters.
      {{"t", "r", "e", "m", "k", "j", "z", "ng", "a", "b", "c", "h"},
       {"ko sao, {} về nhé", "Hôm qua {} đi học.", "Chọn phương án {} hoặc {2}.", "Uống vitamin {} mỗi ngày",
        "ăn gì chưa {}?", "Mai đi ăn ko? Ừ, {} bao nha"}},
  };
}

// The frames of every neighbour family filled with each of its forms, the next form taking
// "{2}".
inline void add_neighbour_sentences(const std::function<void(std::string)>& add) {
  for (const NeighbourFamily& family : neighbour_families()) {
    for (std::size_t i = 0; i < family.forms.size(); ++i) {
      const std::string form(family.forms[i]);
      const std::string other(family.forms[(i + 1) % family.forms.size()]);
      for (const std::string_view frame : family.frames) {
        std::string sentence;
        for (std::size_t at = 0; at < frame.size();) {
          if (frame.substr(at).starts_with("{2}")) {
            sentence += other;
            at += 3;
          } else if (frame.substr(at).starts_with("{}")) {
            sentence += form;
            at += 2;
          } else {
            sentence += frame[at++];
          }
        }
        add(std::move(sentence));
      }
    }
  }
}

// A form after a word of meaning; a word holding "{}" is written around the form instead.
inline std::string after_word(std::string_view word, std::string_view form) {
  const std::size_t slot = word.find("{}");
  if (slot == std::string_view::npos) return std::string(word) + " " + std::string(form);
  return std::string(word.substr(0, slot)) + std::string(form) + std::string(word.substr(slot + 2));
}

// The sentences, each once, in a fixed order: every form in three placements and after two
// words of meaning of its own family and one of any kind, both taken in turn; then lists of
// three forms and ranges of two within each family; then every neighbour family's forms in
// each of its frames.
inline std::vector<std::string> generated_sentences() {
  std::vector<std::string> sentences;
  std::set<std::string, std::less<>> seen;
  const auto add = [&](std::string sentence) {
    if (seen.insert(sentence).second) sentences.push_back(std::move(sentence));
  };
  const auto placed = [](const Placement& placement, std::string_view form) {
    return std::string(placement.before) + std::string(form) + std::string(placement.after);
  };
  constexpr std::array<std::string_view, 3> ENDINGS = {".", ", rồi tiếp tục.", " trong tuần này."};
  std::size_t turn = 0;  // goes on across families, so every family meets every word and placement
  for (const SentenceFamily& family : sentence_families()) {
    const std::vector<std::string>& forms = family.forms;
    for (std::size_t i = 0; i < forms.size(); ++i, ++turn) {
      for (std::size_t k = 0; k < 3; ++k) add(placed(PLACEMENTS[(turn + 3 * k) % PLACEMENTS.size()], forms[i]));
      for (std::size_t k = 0; k < 2; ++k) {
        const std::string_view word = family.context[(2 * i + k) % family.context.size()];
        add(after_word(word, forms[i]) + std::string(ENDINGS[(i + k) % ENDINGS.size()]));
      }
      const std::string_view word = CONTEXT_WORDS[turn % CONTEXT_WORDS.size()];
      add("Tin cho biết " + std::string(word) + " " + forms[i] + std::string(ENDINGS[turn % ENDINGS.size()]));
    }
    for (std::size_t i = 0; i + 2 < forms.size(); i += 3) {
      add("Các mốc " + forms[i] + ", " + forms[i + 1] + " và " + forms[i + 2] + " đã được ghi lại.");
    }
    if (!family.ranges) continue;
    for (std::size_t i = 0; i + 1 < forms.size(); i += 2) {
      add("Dự kiến từ " + forms[i] + " đến " + forms[i + 1] + ".");
      add("Mức " + forms[i] + " - " + forms[i + 1] + ", theo báo cáo.");
    }
  }
  add_neighbour_sentences(add);
  return sentences;
}

}  // namespace orvane::text::testing
