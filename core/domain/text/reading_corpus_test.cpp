// Whatever a text holds, what reaches the encoder is Vietnamese syllables: over the
// benchmark's news corpus and sentences of the kinds the readings have tripped on (versions,
// loanwords, equations, dates, scores, phone and document numbers, money, units, formulas,
// Greek letters and powers), with out-of-vocabulary reading on as the command line has it,
// no digit, sign or word the parser refuses ever becomes a token.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/common/unicode.hpp"
#include "core/domain/text/clean.hpp"
#include "core/domain/text/frontend.hpp"
#include "core/domain/text/oov.hpp"
#include "core/domain/text/reading_test_support.hpp"
#include "core/domain/text/syllable.hpp"
#include "core/domain/text/transliteration.hpp"

namespace orvane::text {
namespace {

constexpr std::string_view SENTENCES[] = {
    "Bản 2.0.4 sửa lỗi.",
    "Địa chỉ 10.0.0.1 không phản hồi.",
    "Cập nhật iOS 17.2 và Android 14, Python 3.12 trên USB 3.0.",
    "Dân số 2.345.678 người, giá 3.5 triệu.",
    "Uống vitamin C, hát karaoke, xem tivi, đi taxi, mua Samsung ở Ho Chi Minh City.",
    "Dung dịch chứa ion, robot và internet, video, radio, pizza, laptop, smartphone, Google, iPhone, Facebook.",
    "Tính 20 : 4 = 5. Giải 3x + 2 = 11. Mỗi nhóm 5 - 10 người. Họp lúc 8:30. Tỷ lệ 1:2.",
    "Tỷ số 5:3, đáp số 25:70. Hai đội hòa 1:1 lúc 21:45, mã lỗi 404:12.",
    "Diện tích S = πr², góc α, σ² và ΔT; x² + y² = z², E = mc², 10³, mỗi m² đất, 5 Ω, 2 m³.",
    "Ngày 24/4/2025, khởi công tháng 4 này. Lần thứ 4 vô địch, họp vào Thứ 4, về đích thứ 1, lần thứ 14, thứ 2.",
    "Chiều 30/4 trời mưa. Giảm giá từ 25/11 đến 2/12. Nghỉ từ ngày 3-5/2.",
    "Quý 3/2024 và quý IV/2023 tăng trưởng.",
    "Khoảng 3/5 số người đồng ý. Từ 1/3 đến 1/2 số hộ. Hằng ngày 2/3 số người. Đến 12/2024, bé 24 tháng tuổi.",
    "Mở cửa 24/7 tại số 25/3.",
    "Man City thắng 3-1, hai đội hòa 0-0, chỉ thắng 2-3 trận.",
    "Gọi 091 234 5678 ngay. Hotline 1900 6789. Cháy nhà hãy gọi 114. Số 0912-345-678.",
    "Có 1 234 567 người, tổng đài nhận 1.200 cuộc gọi, mã OTP 482913, STK 1903 4567 8901.",
    "Số 3719 246 và (028) 3829 1234, thẻ 4111 1111 1111 1111.",
    "Theo Nghị định 15/2020/NĐ-CP và Thông tư 01/2021/TT-BTC.",
    "Áo 150k, giá 150K, vay 12,5tr, lương 1tr5. Đi 5 km, nặng 3 kg, 2 kW, 10 kWh.",
    "Vé 15.000 đồng/lượt, thịt 80.000đ/kg, uống 2 viên/ngày, xe chạy 60 km/h, ghi ngày/tháng/năm.",
    "Pha 5 ml, 20 mg, 3 ha, 500 MW, 2 GW, 4000 mAh, 100 Mbps, 2 bar, trời 35oC.",
    "Phòng 3C, lớp 10A1, tầng 5B, quốc lộ 1A, tivi 8K, dòng điện 3 A, nhiệt độ 373 K.",
    "Xăng RON92, cúm H5N1, dịch COVID19, ion Fe3+, axit HNO3.",
    "Tập V ra mắt, khóa X nhập học, thế kỷ XX, nhóm máu A, size X, chương I.",
    "Sóng wi-fi, GS.TS Nguyễn Văn A, Th.S Lê B, TS.BS Trần C, PGS, TSKH, NSND, NSƯT, CSGT, ĐH, Cty TNHH.",
    "Nhiệt độ 28-32, trời oi; lãi suất 5% - 7%.",
    "Rau muống khoảng 20-25k/kg, thịt heo 120-150k/kg; lương 1tr5 - 2tr, vay 1,5-2tr.",
    "Căn hộ rộng 75 m² giá 3,2 tỷ đồng, tương đương 42,6 triệu/m²; thuê 150-200 triệu đồng/tháng cho 50m2.",
    "Trận chung kết lúc 19:30 tối thứ 7, Việt Nam thắng Thái Lan 2-1; đội U19 hòa 1:1, chung cuộc 102:99.",
    "Pin 5000mAh, sạc 25W, RAM 8GB, iPhone 15 Pro Max bản 256GB giá 29.990.000đ, Galaxy Z Fold6 từ 43,99tr.",
    "Lãi suất 4,5%/năm từ ngày 1/7/2023; giá điện 2.000đ/kWh, xăng E5 RON92 giá 22.000đ/lít.",
    "Dịp nghỉ lễ 30/4 - 1/5 năm nay, Tết từ 30/12-1/1, triển lãm từ ngày 15/8 – 20/8, sáng 1/5 – chiều 3/5.",
    "Đợt cao điểm 28/1 - 5/2/2025; khoảng 1/3 - 1/2 số hộ; nghỉ từ ngày 3-5/2.",
    "Lãi suất 7,5%/năm, lãi vay 1,2%/tháng, tăng 6-7%/năm, hoa hồng 3%/lượt, nợ công 37%/GDP.",
    "Nhà số 12A ngõ 34/56, kiệt 25/3A, hẻm 123/45B, ngõ 12A/34, ngách 3E; dòng 12A, dòng điện 3 A, 373 K.",
};

std::vector<std::string> lines_of(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream file(std::string(ORVANE_SOURCE_DIR) + "/" + path);
  EXPECT_TRUE(file.is_open()) << path;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && !line.starts_with('#')) lines.push_back(line);
  }
  return lines;
}

void expect_only_syllables(const TextFrontend& frontend, std::string_view text) {
  for (const SyllableToken& token : frontend.process(text)) {
    EXPECT_EQ(token.origin, TokenOrigin::parsed)
        << text << ": «" << token.text << "» as «" << token.nucleus_text << "»";
  }
}

TEST(ReadingCorpus, OnlySyllablesReachTheEncoder) {
  std::vector<std::string> texts(std::begin(SENTENCES), std::end(SENTENCES));
  for (std::string& line : lines_of("bench/corpus_vi.txt")) texts.push_back(std::move(line));
  ASSERT_GT(texts.size(), std::size(SENTENCES) + 30);
  for (const Dialect dialect : {Dialect::north, Dialect::central, Dialect::south}) {
    TextFrontend frontend = TextFrontend::create(dialect);
    frontend.resolve_oov = true;
    for (const std::string& text : texts) expect_only_syllables(frontend, text);
  }
}

// A word a reader says rather than spells: four letters or more, in lower or title case, with
// a vowel.
bool is_said_as_a_word(std::string_view word) {
  const std::u32string chars = unicode::to_u32(word);
  bool vowel = false;
  for (std::size_t at = 0; at < chars.size(); ++at) {
    if (!unicode::is_alphabetic(chars[at]) || (at > 0 && unicode::is_uppercase(chars[at]))) return false;
    const char32_t base = unicode::to_u32(unicode::nfd(unicode::to_utf8(unicode::to_lower(chars[at]))))[0];
    vowel = vowel || std::u32string_view(U"aeiouy").find(base) != std::u32string_view::npos;
  }
  return chars.size() >= 4 && vowel;
}

// Over the news corpus and a list of foreign words and names, no word a reader says is
// spelled letter by letter, and every token is a syllable.
TEST(ReadingCorpus, ForeignWordsAreSaidNotSpelled) {
  const std::vector<std::string> words = lines_of("core/domain/text/testdata/foreign_words.txt");
  ASSERT_GE(words.size(), 200u);
  std::vector<std::string> texts = lines_of("bench/corpus_vi.txt");
  texts.insert(texts.end(), words.begin(), words.end());
  TextFrontend frontend = TextFrontend::create(Dialect::north);
  frontend.resolve_oov = true;
  std::set<std::string> spelled;
  auto check = [&](const std::string& word) {
    if (is_said_as_a_word(word) && read_oov_word(word) == spell_letters(word)) spelled.insert(word);
  };
  for (const std::string& text : texts) {
    for (const SyllableToken& token : frontend.process(text)) {
      EXPECT_EQ(token.origin, TokenOrigin::parsed) << text << ": «" << token.text << "»";
      if (token.score <= 0.5f) check(token.text);  // the tokens of an unknown word carry the word
    }
  }
  for (const std::string& word : words) check(word);
  EXPECT_EQ(spelled, std::set<std::string>{});
}

// The list's words keep the readings checked in beside it: a rule that changes one says so in
// the commit that accepts the new reading.
TEST(ReadingCorpus, ForeignWordsKeepTheirReadings) {
  const Dialect north[] = {Dialect::north};
  testing::expect_snapshot_readings("core/domain/text/testdata/foreign_words.readings.txt", north,
                                    lines_of("core/domain/text/testdata/foreign_words.txt"));
}

// Everyday sentences keep the readings checked in beside them, in every dialect: a rule that
// changes one says so in the commit that accepts the new reading.
TEST(ReadingCorpus, EverydaySentencesKeepTheirReadings) {
  testing::expect_snapshot_readings("core/domain/text/testdata/everyday_sentences.txt", testing::ALL_DIALECTS);
}

// Vietnamese syllables as Vietnamese writes them: every onset before every rhyme, in every
// tone the rhyme takes, the unmarked ones (no tone mark, no Vietnamese letter) apart.
struct Syllables {
  std::vector<std::string> marked;
  std::vector<std::string> unmarked;
};

const Syllables& vietnamese_syllables() {
  static const Syllables syllables = [] {
    constexpr std::string_view ONSETS[] = {"",  "b",  "c",  "ch", "d",  "đ",   "g",  "gh", "gi", "h",  "k",  "kh", "l", "m",
                                           "n", "ng", "ngh", "nh", "p", "ph", "qu", "r",  "s",  "t",  "th", "tr", "v", "x"};
    constexpr std::string_view RHYMES[] = {
        "a",    "ai",   "ao",  "au",   "ay",   "an",   "ang",  "anh",  "am",  "ac",   "ach",  "at",   "ap",  "ăn",
        "ăng",  "ăm",   "ăc",  "ăt",   "ăp",   "âu",   "ây",   "ân",   "âng", "âm",   "âc",   "ât",   "âp",  "e",
        "eo",   "en",   "em",  "ec",   "et",   "ep",   "ê",    "êu",   "ên",  "ênh",  "êm",   "êch",  "êt",  "êp",
        "i",    "iu",   "in",  "inh",  "im",   "ich",  "it",   "ip",   "o",   "oi",   "on",   "ong",  "om",  "oc",
        "ot",   "op",   "ô",   "ôi",   "ôn",   "ông",  "ôm",   "ôc",   "ôt",  "ôp",   "ơ",    "ơi",   "ơn",  "ơm",
        "ơt",   "ơp",   "u",   "ui",   "un",   "ung",  "um",   "uc",   "ut",  "up",   "ư",    "ưi",   "ưu",  "ưng",
        "ưc",   "ưt",   "ia",  "iêu",  "iên",  "iêng", "iêm",  "iêt",  "iêp", "ua",   "uôi",  "uôn",  "uông", "uôm",
        "uôc",  "uôt",  "ưa",  "ươi",  "ươu",  "ươn",  "ương", "ươm",  "ươc", "ươt",  "oa",   "oai",  "oay", "oan",
        "oang", "oanh", "oac", "oach", "oat",  "oăn",  "oăng", "oăt",  "oe",  "oen",  "oet",  "uê",   "uy",  "uya",
        "uyên", "uyêt", "uyt", "uynh", "uân",  "uât",  "y",    "yên",  "yêu"};
    Syllables built;
    for (const std::string_view onset : ONSETS) {
      for (const std::string_view rhyme : RHYMES) {
        if (onset == "gi" && rhyme.starts_with("i")) continue;  // written g: gì, giếng
        const auto plain = parse_syllable(std::string(onset) + std::string(rhyme));
        if (!plain && !plain.error().text().contains("Coda")) continue;
        const std::string written = std::string(onset) + std::string(rhyme);
        for (std::uint8_t tone = 0; tone < 6; ++tone) {
          const auto parts = parse_syllable(tone == 0 ? written : written + "\xCC\x81");  // sắc finds the parts of a stop
          if (!parts) continue;
          const std::string syllable = compose_syllable(parts->onset_text, parts->medial_text, parts->nucleus_text,
                                                        parts->coda_text, static_cast<Tone>(tone));
          const auto token = parse_syllable(syllable);
          if (!token || !spelled_as_vietnamese(*token) || respell_syllable(syllable) != syllable) continue;
          const bool unmarked = tone == 0 && std::ranges::all_of(syllable, [](char c) { return c > 0; });
          (unmarked ? built.unmarked : built.marked).push_back(syllable);
        }
      }
    }
    return built;
  }();
  return syllables;
}

// Whether a reader could cut two syllables written together in one way only: the second
// opens with a consonant that no coda of the first could take (banghe is bang he or ban ghe,
// bama bam a or ba ma).
bool joins_one_way(std::string_view first, std::string_view second) {
  const auto opening = parse_syllable(second);
  if (!opening || !opening->onset_text || opening->onset_text->empty()) return false;
  const char next = (*opening->onset_text)[0];
  const std::string coda = parse_syllable(first)->coda_text.value_or("");
  if (coda.empty() || coda == "i" || coda == "y" || coda == "o" || coda == "u") {
    return std::string_view("cmnpt").find(next) == std::string_view::npos;
  }
  if (coda == "n") return next != 'g' && next != 'h';
  if (coda == "c") return next != 'h';
  return true;
}

// Marks that only Vietnamese writes here: a hook, tilde or dot below, a circumflex, breve or
// horn, or đ (Pelé and Málaga are Romance).
bool has_vietnamese_marks(std::string_view word) {
  const std::u32string chars = unicode::to_u32(unicode::nfd(word));
  return std::ranges::any_of(chars, [](char32_t cp) {
    return std::u32string_view(U"\u0309\u0303\u0323\u0302\u0306\u031B\u0111\u0110").find(cp) != std::u32string_view::npos;
  });
}

// Words built from Vietnamese syllables, from a fixed seed: written together with marks, with
// inner capitals, without marks but with an nh or ngh, and with the last letter drawn out;
// each reads as its syllables written apart, a name with inner capitals and no marks beginning
// with its surname.
TEST(ReadingCorpus, VietnameseSyllablesWrittenTogetherReadAsThoseSyllables) {
  const Syllables& syllables = vietnamese_syllables();
  ASSERT_GT(syllables.marked.size(), 5000u);
  ASSERT_GT(syllables.unmarked.size(), 500u);
  std::mt19937 random(20250301);
  auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
  auto capitalised = [](const std::string& syllable) {
    const std::u32string chars = unicode::to_u32(syllable);
    return unicode::to_utf8(unicode::to_upper(chars[0])) + unicode::to_utf8(std::u32string_view(chars).substr(1));
  };
  enum Shape { marked, capitals, unmarked, drawn_out };
  std::size_t counts[4] = {};
  for (std::size_t words = 0; words < 4000;) {
    const auto shape = static_cast<Shape>(random() % 4);
    const std::size_t count = shape == drawn_out ? 1 + random() % 2 : 2 + random() % 2;
    std::vector<std::string> parts;
    bool one_way = true;
    while (parts.size() < count) {
      parts.push_back(pick(shape == unmarked || random() % 2 == 0 ? syllables.unmarked : syllables.marked));
      one_way = one_way && (parts.size() == 1 || shape == capitals || joins_one_way(parts[parts.size() - 2], parts.back()));
    }
    std::string word;
    std::string apart;
    for (const std::string& part : parts) {
      word += shape == capitals ? capitalised(part) : part;
      apart += (apart.empty() ? "" : " ") + part;
    }
    // A name written together without marks begins with its surname, said with them.
    if (const auto surname = surname_with_marks(unicode::to_u32(parts[0]));
        surname && shape == capitals && !has_vietnamese_marks(word)) {
      apart = std::string(*surname) + apart.substr(parts[0].size());
    }
    const bool shows_nh = std::ranges::any_of(parts, [](const std::string& part) {
      const auto token = parse_syllable(part);
      return token->onset_text == "nh" || token->onset_text == "ngh" || token->coda_text == "nh";
    });
    const bool vietnamese = count == 1 || has_vietnamese_marks(word) || shape == capitals || shows_nh;
    if (!one_way || !vietnamese || (shape == marked && !has_vietnamese_marks(word))) continue;
    if (shape == drawn_out) {
      word += unicode::to_utf8(std::u32string(2 + random() % 3, unicode::to_u32(word).back()));
      if (parse_syllable(word)) continue;  // the parser's own reading (soooo is so with a coda o)
    }
    ++words;
    ++counts[shape];
    EXPECT_EQ(testing::spoken_words(word, Dialect::north), testing::spoken_words(apart, Dialect::north))
        << word << " (" << apart << ")";
  }
  for (const std::size_t count : counts) EXPECT_GT(count, 200u);
}

// Pieces of generated text: words that trigger the rules and words that do not, Vietnamese
// and Latin, single letters in both cases, marks, and digit runs made below.
constexpr std::string_view WORD_PIECES[] = {
    "ngày", "Ngày", "tháng", "năm", "sáng", "Chiều", "đêm", "lễ", "Tết", "thứ", "mã", "Mã", "OTP", "là", "số",
    "nhà", "ngõ", "đường", "phố", "điều", "Chương", "mục", "thắng", "tỷ số", "hòa", "lúc", "giá", "vàng",
    "huyết áp", "ở", "tại", "từ", "đến", "và", "trong", "Q", "P", "TX", "TT", "H", "Tân", "Bình", "Trần", "xe",
    "lần", "người", "tiếng", "mét", "km", "kg", "m", "K", "A", "h", "tr", "k", "x", "L", "B", "T", "Đ", "ư", "Ơ",
    "được", "học", "mmHg", "inch", "cm", "Phòng", "quý", "IV", "v", "bản", "pizza", "Zq", "wifi", "ĐẸP"};
constexpr std::string_view MARK_PIECES[] = {".", "-", "/", ":", " ", ", ", ". ", "+", "%", "–", "(", ")"};
// Characters beside digits that no parser reads as they stand: superscripts and subscripts,
// the micro sign, vulgar fractions, Roman numeral characters, and other compatibility
// characters (circled, full-width and mathematical digits and letters, ligatures, modifier
// letters, unit squares).
constexpr std::string_view NUMBER_FORM_PIECES[] = {
    "²", "³", "¹", "⁰", "⁴", "⁵", "⁹", "⁺", "⁻", "⁼", "⁽", "⁾", "ⁿ", "ⁱ", "₀", "₁", "₂", "₉", "₊", "₋", "₌", "₍",
    "₎", "ₐ", "ₑ", "ₓ", "ₙ", "ₜ", "µ", "μ", "½", "¼", "¾", "⅓", "⅞", "⅟", "↉", "Ⅰ", "Ⅳ", "Ⅻ", "ⅻ", "Ⅼ", "Ⅿ",
    "ↀ", "ↈ", "①", "⑳", "⓪", "㉑", "⑴", "⒈", "０", "７", "Ａ", "ｚ", "𝟏", "𝐀", "ﬁ", "ﬀ", "ﬃ", "ʰ", "ᵃ", "ᴬ",
    "ᵢ", "ⱼ", "ª", "º", "℃", "℉", "㎞", "㎡", "™", "№", "ℓ", "Ω", "K", "ſ"};

std::string generated_text(std::mt19937& random) {
  std::string text;
  const std::size_t pieces = 3 + random() % 12;
  for (std::size_t i = 0; i < pieces; ++i) {
    switch (random() % 6) {
      case 5: text += NUMBER_FORM_PIECES[random() % std::size(NUMBER_FORM_PIECES)]; break;
      case 0:
      case 1: {
        const std::size_t digits = random() % 6 == 0 ? 5 + random() % 15 : 1 + random() % 4;
        for (std::size_t d = 0; d < digits; ++d) text += static_cast<char>('0' + random() % 10);
        break;
      }
      case 2: text += WORD_PIECES[random() % std::size(WORD_PIECES)]; break;
      default: text += MARK_PIECES[random() % std::size(MARK_PIECES)]; break;
    }
    if (random() % 3 == 0) text += ' ';
  }
  return text;
}

// The words of letters that the text itself holds, once cleaned (compatibility characters
// folded), and their pieces between Greek letters, which the reading sets apart.
std::set<std::string, std::less<>> letter_words(std::string_view raw) {
  const std::string text = clean_text(raw);
  std::set<std::string, std::less<>> words;
  std::string word;
  std::string piece;
  const auto end_piece = [&] {
    if (!piece.empty()) words.insert(std::exchange(piece, {}));
  };
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t cp = unicode::next_code_point(text, pos);
    if (is_letter(cp)) {
      word += text.substr(start, pos - start);
      if (cp >= 0x370 && cp <= 0x3FF) {
        end_piece();
      } else {
        piece += text.substr(start, pos - start);
      }
    } else {
      end_piece();
      if (!word.empty()) words.insert(std::exchange(word, {}));
    }
  }
  end_piece();
  if (!word.empty()) words.insert(word);
  return words;
}

// Whatever mix of words, digits and marks a text holds, no digit reaches the encoder and no
// reading is glued to a letter: every token is a syllable the parser accepts; with unknown
// words left unresolved, a token may also be one of the text's own words of letters.
TEST(ReadingCorpus, GeneratedTextReachesTheEncoderAsSyllables) {
  for (const bool resolve_oov : {false, true}) {
    for (const Dialect dialect : {Dialect::north, Dialect::central, Dialect::south}) {
      TextFrontend frontend = TextFrontend::create(dialect);
      frontend.resolve_oov = resolve_oov;
      std::mt19937 random(20240611);
      for (int i = 0; i < 2000; ++i) {
        const std::string text = generated_text(random);
        const auto own_words = letter_words(text);
        for (const SyllableToken& token : frontend.process(text)) {
          const bool own_word = own_words.contains(token.text);
          EXPECT_TRUE(token.origin == TokenOrigin::parsed || (!resolve_oov && own_word))
              << text << ": «" << token.text << "»";
          // A word read through the unknown-word path keeps the word as its text.
          EXPECT_TRUE(parse_syllable(token.text) || own_word) << text << ": «" << token.text << "»";
        }
      }
    }
  }
}

}  // namespace
}  // namespace orvane::text
