#include "core/domain/text/transliteration.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/unicode.hpp"
#include "core/domain/text/syllable.hpp"

namespace orvane::text {
namespace {

std::optional<std::string> say(std::string_view word) { return transliterate(unicode::to_u32(word)); }

void expect_syllables(std::string_view word, std::string_view reading) {
  std::size_t start = 0;
  while (start <= reading.size()) {
    const std::size_t end = std::min(reading.find(' ', start), reading.size());
    const auto parsed = parse_syllable(reading.substr(start, end - start));
    EXPECT_TRUE(parsed.has_value() && !parsed->punctuation) << word << " -> " << reading;
    start = end + 1;
  }
}

// Each word said as its reading, every piece a syllable.
void expect_said(const std::vector<std::pair<std::string_view, std::string_view>>& cases) {
  for (const auto& [word, reading] : cases) {
    const auto said = say(word);
    ASSERT_TRUE(said.has_value()) << word;
    EXPECT_EQ(*said, reading) << word;
    expect_syllables(word, *said);
  }
}

TEST(Transliteration, ForeignWordsFollowTheHabitsOfVietnameseLoanwords) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      // A final l is n; an r after a vowel falls, said ơ after e, i, u and in -or of a last syllable.
      {"Nepal", "nê pan"},
      {"alcohol", "an cô hôn"},
      {"Qatar", "ca ta"},
      {"poker", "pô cơ"},
      {"doctor", "đốc tơ"},
      {"tour", "tua"},
      {"Barcelona", "ba xê lô na"},
      {"Hamburg", "ham bớc"},
      {"Ferrari", "phê ra ri"},  // an r between vowels opens a syllable; a double letter is one
      // A final s or z is t after a vowel and falls after a consonant or a glide.
      {"Juventus", "giu ven tút"},
      {"Athens", "a then"},
      {"news", "niu"},
      // Clusters: split at the start and before l or r, else thinned to what a syllable holds.
      {"Stockholm", "xờ tốc hôm"},
      {"Brazil", "bờ ra din"},
      {"Netflix", "nét phờ lích"},
      {"espresso", "ét pờ rê xô"},
      {"Armstrong", "am trông"},
      {"film", "phim"},
      {"golf", "gôn"},
      // f, w, j, z, soft c and g, ck and x that close one syllable and open the next.
      {"Federer", "phê đê rơ"},
      {"Washington", "oa sinh tôn"},
      {"Twitter", "tuy tơ"},
      {"Kuwait", "cu oai"},
      {"jacket", "giắc két"},
      {"taxi", "tắc xi"},
      {"Venezuela", "vê nê du ê la"},
      {"pizza", "pi da"},
      {"Mercedes", "mơ xê đét"},
      {"vaccine", "vác xin"},
      {"Nigeria", "ni giê ri a"},
      {"guitar", "ghi ta"},
      {"Nicaragua", "ni ca ra goa"},
      {"Singapore", "xinh ga po"},  // ng, and a silent final e
      // A stop takes sắc; vowel groups are one syllable each.
      {"robot", "rô bốt"},
      {"cocktail", "cốc tai"},
      {"Liverpool", "li vơ pun"},
      {"Sydney", "xít ni"},
      {"violin", "vi ô lin"},
      {"Milan", "mi lan"},
      {"sushi", "xu si"},
      // Endings English spells one way and says another.
      {"mode", "mốt"},
      {"mission", "mi sần"},
      {"Google", "gu gồ"},
      {"Mozambique", "mô dam bích"},
      // y before a vowel is d.
      {"yoga", "dô ga"},
      {"kayak", "ca dác"},
      // Marks: Vietnamese ones are read, others dropped; Vietnamese written without its marks.
      {"Việtnam", "việt nam"},
      {"Sàigòn", "sài gòn"},
      {"Müller", "mu lơ"},
      {"Málaga", "má la ga"},
      {"Nguyen", "nguyên"},
      {"Duong", "dương"},
      // Up to three letters: one vowel between single consonants is a word.
      {"bus", "bút"},
      {"jam", "giam"},
  };
  expect_said(cases);
}

TEST(Transliteration, VietnameseDigraphsNamesAndEnglishSpelling) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      // Vietnamese written together: marks, inner capitals, or an nh or ngh that only
      // Vietnamese writes so.
      {"BìnhDương", "bình dương"},
      {"HồChíMinh", "hồ chí minh"},
      {"NguyễnVănMinh", "nguyễn văn minh"},
      {"HoChiMinh", "hồ chi minh"},  // a surname begins a name written together
      {"Thanhhoa", "thanh hoa"},
      {"Nhatrang", "nha trang"},
      {"Thanhnghe", "thanh nghe"},
      {"Vinhphuc", "vinh phúc"},
      {"Ronaldinho", "rô nan đi nhô"},
      // Kept: an n and an h between vowels, ng and h before other vowels, Romance accents.
      {"Manhattan", "man ha tan"},
      {"Birmingham", "bơ minh ham"},
      {"Pelé", "pê lé"},
      {"MoMo", "mo mo"},
      // Names of three letters with a capital.
      {"Ali", "a li"},
      {"Eva", "ê va"},
      {"Lee", "li"},
      {"Joe", "giô"},
      // A long vowel before one consonant and a silent e, and its plural.
      {"Mike", "mai"},
      {"Kate", "kết"},
      {"Steve", "xờ típ"},
      {"Kyle", "cai"},
      {"Gates", "ghết"},
      {"Wales", "uên"},
      {"Stones", "xờ tôn"},
      // Kept: two consonants or an r before the e, -es of other languages, longer words.
      {"Cannes", "ca nét"},
      {"Aires", "ai rét"},
      {"Mercedes", "mơ xê đét"},
      {"dance", "đan"},
      {"Clare", "cờ la"},
      {"Strasse", "xờ trát"},
      // -le after d, or after w.
      {"candle", "can đồ"},
      {"middle", "mi đồ"},
      {"World", "uơn"},
      {"worth", "uớt"},
  };
  expect_said(cases);
}

TEST(Transliteration, PluralsInEsLongVowelsAndTheLettersOfOtherLanguages) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      // After a hissing sound -es is a syllable, after the singular said as it is alone.
      {"taxes", "tếch xét"},
      {"cases", "kết xét"},
      {"roses", "rốt xét"},
      {"cages", "kết giét"},
      {"places", "pờ lết xét"},
      {"mixes", "mích xét"},  // x keeps i short
      // Kept: a silent -es after other sounds, -shes, -ches and -sses, longer words.
      {"Gates", "ghết"},
      {"James", "giêm"},
      {"Jones", "giôn"},
      {"wishes", "uy sét"},
      {"watches", "oa chét"},
      {"classes", "cờ la xét"},
      {"Mercedes", "mơ xê đét"},
      // c and g before a silent e stay soft; two consonants before it keep the word's reading.
      {"Grace", "gờ rết"},
      {"Alice", "a lít"},
      {"dance", "đan"},
      {"bridge", "bờ rít"},
      // -ight is ai, and an open e or o before it is unstressed.
      {"might", "mai"},
      {"tonight", "tu nai"},
      {"daylight", "đây lai"},
      {"delight", "đi lai"},
      {"Wright", "rai"},
      {"midnight", "mít nai"},
      {"flight", "phờ lai"},
      {"eight", "ây"},  // kept
      // A long u is iu after c, f, h, m, p and v; u after others.
      {"mute", "miu"},
      {"cube", "kiu"},
      {"mule", "miu"},
      {"huge", "hiu"},
      {"fuse", "phiu"},
      {"cubes", "kiu"},
      {"tune", "tun"},
      {"June", "giun"},
      {"Luke", "lúc"},
      // ç is s; ñ is nh, and in a Spanish word an acute accent is stress and j is h.
      {"Barça", "ba xa"},
      {"garçon", "ga xôn"},
      {"façade", "pha xát"},
      {"jalapeño", "ha la pê nhô"},
      {"Núñez", "nu nhét"},
      {"Peña", "pê nha"},
      {"España", "ét pa nha"},
      {"Málaga", "má la ga"},  // kept: no ñ
      // A final oe after l or z is two syllables; Greek oe after ph is i, with a final e said.
      {"Chloe", "cờ lô i"},
      {"Zoe", "dô i"},
      {"Phoebe", "phi bi"},
      {"Phoenix", "phi ních"},
      {"Joe", "giô"},
      {"Monroe", "môn rô"},
      {"Noel", "nô en"},
      // Vietnamese names written together without marks: each capital begins a syllable.
      {"NguyenThiAnh", "nguyễn thi anh"},
      {"TranVanBinh", "trần van binh"},
      {"TruongQuocHuy", "trương quốc huy"},
      {"NguyenTuyetNhung", "nguyễn tuyết nhung"},
      {"PayPal", "pây pan"},  // kept: parts that are no Vietnamese syllable
      {"FedEx", "phê đéc"},
      {"CocCoc", "cốc cốc"},
      {"TopCare", "tốp ca"},  // kept: a part of two syllables between capitals is no name's
  };
  expect_said(cases);
}

// Endings, vowels and consonants that English, French and pinyin say otherwise than a rule
// nearby, each with the look-alikes that keep their reading.
TEST(Transliteration, EndingsAndLettersBesideTheRulesForThem) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      // A name of one syllable in -es after a hissing sound says no -es; a plural written small does.
      {"Bruges", "bờ rút"},
      {"Hodges", "hốt"},
      {"Moses", "mốt"},
      {"bridges", "bờ rít giét"},
      {"cages", "kết giét"},
      {"Menezes", "mê nê dét"},  // longer names keep it
      // -oes and -ies plurals say their singular's last vowel.
      {"heroes", "hê rô"},
      {"hero", "hê rô"},
      {"tomatoes", "tô ma tô"},
      {"goes", "gô"},
      {"cities", "xi ti"},
      {"babies", "ba bi"},
      {"Aries", "a ri"},
      // A final y that is the word's only vowel is ai, in small letters or with a capital.
      {"dry", "đờ rai"},
      {"Dry", "đờ rai"},
      {"try", "trai"},
      {"fly", "phờ lai"},
      {"sky", "xờ cai"},
      {"by", "bai"},
      {"spry", "xờ pờ rai"},
      {"Sydney", "xít ni"},  // kept: other vowels, a y inside the word, no English opening
      {"myth", "mít"},
      {"Lynn", "lin"},
      // -ought is ót; -aught and -ight keep theirs.
      {"fought", "phót"},
      {"brought", "bờ rót"},
      {"thought", "thót"},
      {"ought", "ót"},
      {"caught", "cốt"},
      {"might", "mai"},
      // French -eau at the end of a word is ô.
      {"Moreau", "mô rô"},
      {"tableau", "táp lô"},
      {"tableaux", "táp lô"},
      {"plateau", "pờ la tô"},
      {"beauty", "bi u ti"},  // kept
      // An s after -que is silent as the -que's ue is, and so is an e after a French é.
      {"Jacques", "giác"},
      {"techniques", "téc ních"},
      {"boutiques", "bu tích"},
      {"Élysée", "é li sé"},
      {"entrée", "en tré"},
      {"Pelé", "pê lé"},  // kept
      // zh is gi, and the i after a gi before another vowel is its own.
      {"Zhou", "giu"},
      {"Zhejiang", "giê giang"},
      {"Zhang", "giang"},
      {"Zhukov", "giu cốp"},
      {"Jiang", "giang"},
      {"Giuseppe", "giu xép"},
      {"Giovanni", "giô va ni"},
      {"Luigi", "lu i gi"},  // kept: no vowel after the i
      {"Virginia", "vơ gi ni a"},
      // c and g before a front vowel with a mark are soft; gu before it is hard.
      {"Cécile", "xé xin"},
      {"Gérard", "gié rát"},
      {"Guérin", "ghé rin"},
      {"café", "ca phé"},  // kept
      {"crème", "cờ rèm"},
      // A final oe after l or z is two syllables only when it is the word's one vowel.
      {"aloe", "a lô"},
      {"Chloe", "cờ lô i"},
      {"Khloe", "khờ lô i"},
      {"Zoe", "dô i"},
  };
  expect_said(cases);
}

// A name written together without marks begins with its surname, said with its marks; the
// other parts are read as written (Hùng, Hưng or hung), and a first part that is no surname
// keeps its reading.
TEST(Transliteration, NamesWrittenTogetherBeginWithTheirSurname) {
  expect_said({
      {"DoManhHung", "đỗ manh hung"},
      {"HoXuanHuong", "hồ xuan hương"},
      {"DangThiLan", "đặng thi lan"},
      {"NguyenThiAnh", "nguyễn thi anh"},
      {"TranVanDo", "trần van do"},  // only the first part
      {"MoMo", "mo mo"},
      {"PayPal", "pây pan"},
      {"DoMạnhHùng", "do mạnh hùng"},  // marks: as written
  });
}

TEST(Transliteration, SpellingAsVietnameseWritesIt) {
  for (std::string_view syllable : {"ca", "ke", "ki", "ga", "ghe", "gì", "già", "nga", "nghi", "quy", "ky"}) {
    EXPECT_TRUE(spelled_as_vietnamese(*parse_syllable(syllable))) << syllable;
  }
  for (std::string_view syllable : {"ly", "mỹ", "quý", "thy", "xy", "ý"}) {
    EXPECT_TRUE(spelled_as_vietnamese(*parse_syllable(syllable))) << syllable;
  }
  for (std::string_view syllable : {"ce", "cia", "ka", "ge", "gha", "nge", "ngha", "try", "by", "py"}) {
    EXPECT_FALSE(spelled_as_vietnamese(*parse_syllable(syllable))) << syllable;
  }
}

TEST(Transliteration, WordsWithoutAVowelAndShortAbbreviationsAreLeftToSpelling) {
  for (std::string_view word :
       {"Hmm", "nth", "brr", "xyz", "kpi", "ceo", "omg", "gym", "ali", "Ltd", "жук", "dky", "pty", "hty"}) {
    EXPECT_EQ(say(word), std::nullopt) << word;
  }
}

// Whatever the letters, every piece is a syllable the parser accepts.
TEST(Transliteration, EveryPieceIsASyllable) {
  for (std::string_view word : {"Schwarzenegger", "Mbappe", "Kyrgyzstan", "Llanfairpwllgwyngyll", "queue", "aeiou",
                                "Ouagadougou", "strengths", "Eyjafjallajökull", "Ångström", "hmmmmmmmmmma"}) {
    const auto said = say(word);
    ASSERT_TRUE(said.has_value()) << word;
    expect_syllables(word, *said);
  }
}

}  // namespace
}  // namespace orvane::text
