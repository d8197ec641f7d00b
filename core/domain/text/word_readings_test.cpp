// Readings of words that the number and unit rules, the tables and the loanword reader must
// get right in running text, each with the texts that must keep the reading they have: read
// through the whole front end as a user's synthesis reads them, out-of-vocabulary reading on.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/unicode.hpp"
#include "core/domain/text/frontend.hpp"
#include "core/domain/text/reading_test_support.hpp"
#include "core/domain/text/syllable.hpp"

namespace orvane::text {
namespace {

using testing::expect_readings;
using testing::spoken_words;

TEST(WordReadings, ForeignWordsAndNamesSaidAsSyllables) {
  expect_readings({
      {"Ban nhạc jazz chơi ballet và cocktail.", "ban nhạc giắc chơi ba lê và cốc tai"},
      {"Chiếc jacket mới mua ở mall.", "chiếc giắc két mới mua ở mon"},
      {"Đội Arsenal gặp Juventus", "đội a xen nan gặp giu ven tút"},
      {"Nước Venezuela, món sushi", "nước vê nê du ê la món su si"},
      {"Tay vĩ cầm violin ở Milan, Stockholm", "tay vĩ cầm vi ô lông ở mi lan xờ tốc khôm"},
      {"Uống vitamin", "uống vi ta min"},
      {"hát karaoke", "hát ka ra ô kê"},
      {"tivi, taxi", "ti vi tắc xi"},
      {"ion dương", "i on dương"},
      {"Samsung và City", "sam sung và xi ti"},
      {"robot", "rô bốt"},
      {"radio Casio", "ra đi ô ca xi ô"},
      {"Toyota", "tô y ô ta"},
      {"iPhone15", "ai phôn mười lăm"},
      {"Panasonic pickup", "pa na xô ních pích cắp"},
      {"Việtnam", "việt nam"},
      // Names no table knows.
      {"Sherlock Holmes gặp Federer", "sơ lốc hôn mét gặp phê đê rơ"},
      {"pizza, Telex, café", "pi da tê léc ca phé"},
      // Kept: acronyms and formulas are spelled, the tables come first, Vietnamese is read as written.
      {"NASA và XYZ", "na xa và ích i dét"},
      {"VTV", "vê tê vê"},
      {"NaOH", "en a o hát"},
      {"Google, Facebook, internet, email, video, laptop", "gu gồ phây búc in tơ nét i meo vi đi ô láp tóp"},
      {"web, smartphone, gram", "quép xờ mát phôn gam"},
      {"Hà Nội và Sài Gòn", "hà nội và sài gòn"},
  });
}

// Vietnamese written together or drawn out, names, acronyms, unmarked place names and the
// letters and spelling habits of other languages; each kind with the look-alikes that keep
// their reading.
TEST(WordReadings, JoinedVietnameseNamesAcronymsPlacesAndForeignLetters) {
  expect_readings({
      // Vietnamese written together: marks, inner capitals or an nh show the syllables.
      {"Ở Nhatrang, về BìnhDương.", "ở nha trang về bình dương"},
      {"#HồChíMinh, NguyễnVănMinh ở NinhBình và VĩnhPhúc, Thanhhoa.",
       "hồ chí minh nguyễn văn minh ở ninh bình và vĩnh phúc thanh hoá"},
      {"HoChiMinh, hochiminh, HàNội", "hồ chí minh hồ chí minh hà nội"},
      {"Mourinho và Ronaldinho", "mu ri nhô và rô nan đi nhô"},  // Portuguese nh
      // Kept: nh and ngh between vowels elsewhere, accents of other languages, brands.
      {"Manhattan, Birmingham", "man ha tan bớc minh hêm"},
      {"Pelé, Sàigòn, Málaga", "pê lé sài gòn má la ga"},
      {"TikTok, iPhone", "tích tốc ai phôn"},
      // A drawn-out last letter.
      {"Đẹp quáááá, nhớ nhéééé, được rồiii.", "đẹp quá nhớ nhé được rồi"},
      {"Ơiiii, nhiềuuu lắm, khônggg.", "ơi nhiều lắm không"},
      {"Hmmm, yesss", "hát em dét"},
      // Names of three letters written with a capital are said; small ones are abbreviations.
      {"Ông Ali, bà Eva và ông Lee ở Hue.", "ông a li bà ê va và ông li ở huế"},
      {"Amy, Ada, Abe, Sue và Joe.", "a mi a đa a bê xu và giô"},
      {"chỉ số kpi, xyz", "chỉ số ca pê i ích i dét"},
      // Acronyms said as words; unknown capitals spelled, never a Vietnamese syllable.
      {"NATO, FIFA, UEFA, ASEAN, APEC, OPEC, UNESCO, UNICEF, NASA", "na tô phi pha u ê pha a xê an a pếch ô pếch "
                                                                    "iu nét cô u ni xép na xa"},
      {"AIDS, COVID, SEA Games, đèn LED, OLED", "ết cô vít xi gêm đèn lét ô lét"},
      {"CEO, CIA, FBI, GE, KA", "xi i ô xi ai ây ép bi ai giê e ca a"},
      {"CHO, NAM, TIN, KEO, ceo", "cho nam tin keo ceo"},  // written as Vietnamese writes a syllable
      // Acronyms of the news: services, courts and procuracies, universities, clubs, cooperatives,
      // publishers, regions; acronyms said as words; kept spelled: acronyms of several meanings.
      {"Lực lượng PCCC, Sở TNMT, ngành CNTT, TTYT huyện, BQL dự án, VĐV, SGK, LĐLĐ tỉnh.",
       "lực lượng phòng cháy chữa cháy sở tài nguyên và môi trường ngành công nghệ thông tin trung tâm y tế huyện "
       "ban quản lý dự án vận động viên sách giáo khoa liên đoàn lao động tỉnh"},
      {"TAND tỉnh, VKSND tối cao, HĐXX, CQĐT, ĐHQG-HCM, CLB, HLV, HTX, NXB Trẻ, vùng ĐBSCL.",
       "tòa án nhân dân tỉnh viện kiểm sát nhân dân tối cao hội đồng xét xử cơ quan điều tra đại học quốc gia "
       "hồ chí minh câu lạc bộ huấn luyện viên hợp tác xã nhà xuất bản trẻ vùng đồng bằng sông cửu long"},
      {"NASDAQ, INTERPOL, FIDE, RADAR, TOEFL, FIBA, file ZIP", "nát đác in tơ pôn phi đê ra đa tô phồ phi ba phai díp"},
      {"AFC, VFF, BTC, GĐ, TT, QH", "a ép xê vê ép ép bê tê xê giê đê tê tê quy hát"},
      {"PS3, PS4", "pê ét ba pê ét bốn"},  // a console's code, no formula
      // An expansion does not say again the words right before it.
      {"Tổ chức WHO cho biết.", "tổ chức y tế thế giới cho biết"},
      {"Ủy ban nhân dân UBND họp, thuế VAT, 10 đồng VND.", "uỷ ban nhân dân họp thuế giá trị gia tăng mười đồng"},
      {"Của tổ chức. WHO nói.", "của tổ chức tổ chức y tế thế giới nói"},
      {"Tổ chức Y tế Thế giới (WHO)", "tổ chức y tế thế giới tổ chức y tế thế giới"},
      // Place names without marks, as English-language text writes them.
      {"Hue, Hoi An, Da Nang, Ha Long, Nha Trang, Phu Quoc, Can Tho, Vung Tau, Quang Ninh, Sapa, Da Lat.",
       "huế hội an đà nẵng hạ long nha trang phú quốc cần thơ vũng tàu quảng ninh sa pa đà lạt"},
      {"Hanoi, Saigon, Danang, Halong, Dalat, Buon Ma Thuot", "hà nội sài gòn đà nẵng hạ long đà lạt buôn ma thuột"},
      {"Dong Ha, Dong Xoai, Vi Thanh, Tan An, Ky Anh, Bim Son, Go Vap, Hai Ba Trung, Nam Tu Liem, Truong Sa.",
       "đông hà đồng xoài vị thanh tân an kỳ anh bỉm sơn gò vấp hai bà trưng nam từ liêm trường sa"},
      {"Thu Dau Mot, Dongxoai, Phan Rang Thap Cham", "thủ dầu một đồng xoài phan rang tháp chàm"},
      {"Anh Nam, chị Lan, Hoi, An, hue.", "anh nam chị lan hoi an hát u e"},  // not a name, or not written as one
      {"Tan, Long, Ba Na, Thanh Oai", "tan long ba na thanh oai"},  // a word alone, an ethnic group, no marks
      // Capitals with Vietnamese tone marks are words; without, an acronym.
      {"TỈNH ĐẮK LẮK, HÀ NỘI", "tỉnh đắc lắc hà nội"},
      {"ĐKX, NSƯT", "đê ca ích nghệ sĩ ưu tú"},
      // Latin letters of other languages folded.
      {"Ødegaard, Højlund, Straße, Łukasz, İstanbul, Æsir", "ô đê gát hốt lun xờ trát lu cát ít tan bun ê xơ"},
      // English spelling: a silent e and its plural, a long vowel before it, -dle, wor.
      {"Bill Gates, James, Jones, Wales", "biu ghết giêm giôn uên"},
      {"Mike, Kate, Steve, Bike, Kane", "mai kết xờ típ bai kên"},
      {"candle, handle, middle, Google", "can đồ han đồ mi đồ gu gồ"},
      {"World Cup, world", "uơn cúp uơn"},
      {"Airbnb, François, Versailles, Bordeaux, Jose, Wi-Fi", "e bi en bi phờ răng xoa véc xai boóc đô giô xê oai phai"},
      // Kept: -es said, vowels that are not long, an r that colours the vowel.
      {"Cannes, Forbes, Buenos Aires, Mercedes, Andes", "ca nét pho bét bu ê nốt ai rét mơ xê đét an đét"},
      {"mode, Singapore, care, Stockholm", "mốt xinh ga po ca xờ tốc khôm"},
  });
}

// English plurals, drawn-out marked vowels and the spelling habits of English, French,
// Spanish and Greek names; each with the look-alikes that keep their reading.
TEST(WordReadings, PluralsDrawnOutVowelsAndSpellingHabits) {
  expect_readings({
      // -es after a hissing sound is a syllable, whether the table or the rules read the singular.
      {"Các sizes áo đều hết.", "các sai dét áo đều hết"},
      {"taxes, fixes, sizes, cases, boxes, faces", "tếch xét phích xét sai dét kết xét bốc xét phây xét"},
      {"Bill Gates, Games, James, Apples", "biu ghết gêm giêm áp pồ"},
      {"wishes, watches, classes", "uy sét oa chét cờ la xét"},
      // A marked vowel drawn out with its plain letter is the syllable; ưu is a vowel pair.
      {"Về nhà đi, vềeee! Béeee ơi, khóoo quá, cảaa nhà mãiii.", "về nhà đi về bé ơi khó quá cả nhà mãi"},
      {"VỀEEE, khóo, cùuu", "về khó cù"},
      {"lưu, cứu, thành tựu, lưuuu, mèoo", "lưu cứu thành tựu lưu mèo"},
      // -ight, a long u, ç and ñ, a final oe and Greek oe.
      {"Tonight, might, daylight, delight, light, right", "tu nai mai đây lai đi lai lai rai"},
      {"mute, cube, mule, huge; tune, June", "miu kiu miu hiu tun giun"},
      {"François, Barça, Barca, jalapeño, Núñez, Peña", "phờ răng xoa bác xa bác xa ha la pê nhô nu nhét pê nha"},
      {"Chloe, Phoebe, Joe", "cờ lô i phi bi giô"},
      // Unmarked Vietnamese names written together read as their parts.
      {"TranVanBinh và NguyenThiAnh", "trần van binh và nguyễn thi anh"},
  });
}

// Foreign words beside the rules the last rounds built for their look-alikes: plurals and
// names in -es, a final y, -ought, -eau, zh, marked front vowels and a final oe.
TEST(WordReadings, ForeignWordsBesideTheirLookAlikes) {
  expect_readings({
      {"Lần đầu mình try món này, trời dry quá, phim spy hay.",
       "lần đầu mình trai món này trời đờ rai quá phim xờ pai hay"},
      {"Try, Dry, Spy, fly, sky; Thy, ly, công ty, trục xy, made by Sony.",
       "trai đờ rai xờ pai phờ lai xờ cai thy ly công ty trục xy mết bai xô ni"},
      {"Anh ấy fought và brought về cúp, thought, caught.", "anh ấy phót và bờ rót về cúp thót cốt"},
      {"Các heroes, những cities lớn, tomatoes và potatoes, parties.",
       "các hê rô những xi ti lớn tô ma tô và pô ta tô pa ti"},
      {"Thành phố Bruges, ông Hodges, Moses; các bridges, cages và sizes.",
       "thành phố bờ rút ông hốt mốt các bờ rít giét kết giét và sai dét"},
      {"Mua sausages, sauces và cheese.", "mua xúc xích xốt và chít"},
      {"Ông Zhou đến từ Zhejiang gặp ông Zhang và Giuseppe.",
       "ông giu đến từ giê giang gặp ông giang và giu xép"},
      {"Họa sĩ Moreau, bức tableau, rượu Bordeaux, beauty.", "hoạ sĩ mô rô bức táp lô rượu boóc đô bi u ti"},
      {"Chị Cécile uống café crème với Gérard.", "chị xé xin uống ca phé cờ rèm với gié rát"},
      {"Gel aloe vera của Chloe và Zoe.", "gien a lô vê ra của cờ lô i và dô i"},
      {"Salad Caesar; ông Jacques Chirac ở điện Élysée.", "xa lát xê da ông giác chi rác ở điện é li sé"},
      // A band or a brand the tables know is read as the word in capitals as in small letters;
      // capitals the tables do not know as a word, and three capitals said in one syllable,
      // are letters.
      {"Nhóm TWICE sang Việt Nam, Twice hát", "nhóm toai sang việt nam toai hát"},
      {"BLACKPINK, BIGBANG và EXO; xe HONDA, YAMAHA; ví MOMO, MoMo",
       "bờ lắc pinh bích beng và ếch xô xe hôn đa da ma ha ví mô mô mô mô"},
      {"Hãng MICROSOFT, máy MACBOOK, SAMSUNG, SHOPEE", "hãng mai cờ rô xóp máy mác búc sam sung sốp pi"},
      {"Nhóm BTS, máy MAC, dự án BOT, nhóm ABCD", "nhóm bê tê ét máy em a xê dự án bê ô tê nhóm a bê xê dê"},
  });
}

// Consonants that no syllable says, an abbreviation written onto a word, are said by their
// letters' names where they stand, at the word's end or inside it; the letters that English and
// the loanword habits leave silent stay silent, and the tables, joined names and acronyms keep
// their readings.
TEST(WordReadings, ConsonantsNoSyllableSaysAreSpelledWhereTheyStand) {
  expect_readings({
      {"Xem tại sokhdt, sokhcn và #thitotnghiepthpt nhé.",
       "xem tại xô ca hát dê tê xô ca hát xê en và thi tốt nghiếp tê hát pê tê nhé"},
      {"Xem tại www.sokhdt.hanoi.gov.vn nhé",
       "xem tại vê kép vê kép vê kép chấm xô ca hát dê tê chấm hà nội chấm gốp chấm vê en nhé"},
      {"Trường truongthptlequydon, sogddt và ubndtp.",
       "trường trương tê hát pê tê lê quy đôn xô giê dê dê tê và u bê en dê tê pê"},
      {"MariaDB, NetBSD", "ma ri a dê bê nét bê ét dê"},
      {"Ứng dụng VNeID và VNPay.", "ứng dụng vê en e ai đi và vê en pây"},
      // Kept: silent letters, clusters English and the names' languages end in or split between
      // syllables, the tables, joined names, acronyms.
      {"Ở Stockholm, ông Holmes là knight, ăn lamb, học psychology ở Wright.",
       "ở xờ tốc khôm ông hôn mét là nai ăn lam học xi chô lô gi ở rai"},
      {"Đảo island, khoản debt, ông Schmidt nghe Bach.", "đảo ít lan khoản đép ông sờ mít nghe bách"},
      {"Các texts, prompts ở Donetsk, Irkutsk và Minsk; Deutsch, Brandt.",
       "các tếch pờ rôm ở đô nét ơ cút và min xờ cơ đớt bờ ran"},
      {"Những strengths, tourism và rhythm; Kampf.", "những xờ treng tu rim và rim cam"},
      {"Van Dijk, Ljubljana, Al Nassr, Haydn, Kreml, Yaroslavl.",
       "van đít lờ giúp gia na an nát hây cờ rem da rốt lan"},
      {"jackknife, judgment, organisms, algorithms, Lakshmi, Hodgkin.",
       "giắc níp giút men o ga nim an gô rim lác mi hốt kin"},
      {"NguyenVanAn, vietnam, hanoi, XYZ, KPI, ubnd.",
       "nguyễn van an việt nam hà nội ích i dét ca pê i ủy ban nhân dân"},
      {"Google, Microsoft, chatgpt, nodejs; thi THPT, sở KHĐT.",
       "gu gồ mai cờ rô xóp chát giê pê tê nốt giây ét thi trung học phổ thông sở kế hoạch và đầu tư"},
  });
}

// Vietnamese names and places written together, and syllables a capital sets apart, beside
// the joined words the last rounds read.
TEST(WordReadings, NamesAndPlacesWrittenTogetherBesideTheirLookAlikes) {
  expect_readings({
      {"Hồ sơ của DoManhHung, HoXuanHuong và NguyenVanAn.", "hồ sơ của đỗ manh hung hồ xuan hương và nguyễn van an"},
      {"Ở HoChiMinh, đi HaLong rồi VungTau, Hochiminh.", "ở hồ chí minh đi hạ long rồi vũng tàu hồ chí minh"},
      {"Do trời mưa, Ho Chi Minh City, ông Do.", "do trời mưa hồ chí minh xi ti ông do"},  // kept: apart
      {"Trời ơi NghiÁn quá, cHồNg ơi, DỡHuyY.", "trời ơi nghi án quá chồng ơi dỡ huy y"},
  });
}

TEST(WordReadings, MoneyShorthand) {
  expect_readings({
      {"Giá 150k một ly", "giá một trăm năm mươi nghìn một ly"},
      {"Giá 150k một ly", "giá một trăm năm mươi ngàn một ly", Dialect::south},
      {"Giá 150k một ly", "giá một trăm năm mươi ngàn một ly", Dialect::central},
      {"Chỉ 24k thôi", "chỉ hai mươi tư nghìn thôi"},
      {"Chỉ 24k thôi", "chỉ hai mươi bốn ngàn thôi", Dialect::south},
      {"150k", "một trăm năm mươi nghìn"},
      {"1.500k", "một nghìn năm trăm nghìn"},
      {"giá 200K", "giá hai trăm nghìn"},  // a capital K after a price word
      {"Lương 12,5tr", "lương mười hai phẩy năm triệu"},
      {"1tr5", "một triệu năm trăm nghìn"},
      {"1tr5", "một triệu năm trăm ngàn", Dialect::south},
      {"2tr05", "hai triệu năm mươi nghìn"},
      {"5tr", "năm triệu"},
      // The digits after "ty", "tỷ" or "tỉ" are the millions after the billions, as those after
      // "tr" are the thousands after the millions.
      {"Giá 2ty3, 5tỷ25, 1tỉ05, 15ty", "giá hai tỷ ba trăm triệu năm tỷ hai trăm năm mươi triệu một tỷ năm mươi triệu "
       "mười lăm tỷ"},
      {"Nhà 1,2ty, giá 3-4ty", "nhà một phẩy hai tỷ giá ba đến bốn tỷ"},
      {"Giá 2ty3", "giá hai tỷ ba trăm triệu", Dialect::south},
      {"Công ty 3 thành viên", "công ty ba thành viên"},
      // A currency's Đ in capitals, as its small đ; a trip's nights and a class keep theirs.
      {"Phí ship 0Đ, giá 150.000Đ, 50 Đ", "phí síp không đồng giá một trăm năm mươi nghìn đồng năm mươi đồng"},
      {"Tour 3N2Đ, lớp 12A, thôn 2 Đông", "tua ba ngày hai đêm lớp mười hai a thôn hai đông"},
      // A range of amounts reads "đến" between its bounds.
      {"Rau 20-25k/kg", "rau hai mươi đến hai mươi lăm nghìn một ki lô gam"},
      {"Giá 150k-200k, vay 1,5-2tr", "giá một trăm năm mươi nghìn đến hai trăm nghìn vay một phẩy năm đến hai triệu"},
      {"Lương 1tr5 - 2tr", "lương một triệu năm trăm ngàn đến hai triệu", Dialect::south},
      // Kept: units that begin with k, kelvin, a screen's resolution.
      {"5km, 3kg, 2kW", "năm ki lô mét ba ki lô gam hai ki lô oát"},
      {"100kWh", "một trăm ki lô oát giờ"},
      {"373K", "ba trăm bảy mươi ba ken vin"},
      {"Nhiệt độ 20-25K", "nhiệt độ hai mươi đến hai mươi lăm ken vin"},
      {"video 4k", "vi đi ô bốn ca"},
  });
}

// Two or more comma groups of three digits are thousands, never a decimal; a K in a sale is
// a thousand.
TEST(WordReadings, EnglishThousandsAndKInASale) {
  expect_readings({
      {"Giá 4,250,000 VND", "giá bốn triệu hai trăm năm mươi nghìn đồng"},
      {"Giá 4,250,000 VNĐ", "giá bốn triệu hai trăm năm mươi nghìn đồng"},
      {"Lương 2,345,678 đồng", "lương hai triệu ba trăm bốn mươi lăm nghìn sáu trăm bảy mươi tám đồng"},
      {"Lương 2,345,678 đồng", "lương hai triệu ba trăm bốn mươi lăm ngàn sáu trăm bảy mươi tám đồng", Dialect::south},
      {"Có 4,250,000 km đường", "có bốn triệu hai trăm năm mươi nghìn ki lô mét đường"},
      {"Giá 1,234,567.89 USD", "giá một triệu hai trăm ba mươi bốn ngàn năm trăm sáu mươi bảy phẩy tám chín đô la mỹ",
       Dialect::south},
      {"Khuyến mãi giảm tối đa 40K.", "khuyến mãi giảm tối đa bốn mươi nghìn"},
      {"MIỄN PHÍ GIAO HÀNG ĐƠN TỪ 150K", "miễn phí giao hàng đơn từ một trăm năm mươi nghìn"},
      {"Voucher giảm 24K.", "vao chơ giảm hai mươi bốn ngàn", Dialect::south},
      {"Giá chỉ 45K.", "giá chỉ bốn mươi lăm nghìn"},
      // Kept: one comma group is a decimal; kelvin where temperatures are talked of.
      {"Hệ số 1,000 và 3,141", "hệ số một phẩy không không không và ba phẩy một bốn một"},
      {"Điểm 8,5, 9,25", "điểm tám phẩy năm chín phẩy hai năm"},
      {"Nhiệt độ giảm 40K.", "nhiệt độ giảm bốn mươi ken vin"},
      {"Làm lạnh giảm 40K.", "làm lạnh giảm bốn mươi ken vin"},
      {"Nước sôi ở 373K.", "nước sôi ở ba trăm bảy mươi ba ken vin"},
      {"Giảm cân nhờ chạy 5K.", "giảm cân nhờ chạy năm ken vin"},
  });
}

TEST(WordReadings, SlashMeaningPer) {
  expect_readings({
      {"Vé 15.000 đồng/lượt", "vé mười lăm nghìn đồng một lượt"},
      {"Thịt 80.000đ/kg", "thịt tám mươi nghìn đồng một ki lô gam"},
      {"Thịt 80.000đ/kg", "thịt tám mươi ngàn đồng một ki lô gam", Dialect::south},
      {"Uống 2 viên/ngày", "uống hai viên một ngày"},
      {"Giá phòng 500k/đêm", "giá phòng năm trăm nghìn một đêm"},
      {"vàng 82,5 triệu đồng/lượng", "vàng tám mươi hai phẩy năm triệu đồng một lượng"},
      {"5 kg/người", "năm ki lô gam một người"},
      {"4 người/m2", "bốn người một mét bình phương"},
      {"Xử lý 3,5 triệu yêu cầu/giây", "xử lý ba phẩy năm triệu yêu cầu một giây"},
      {"Lớp 30 học sinh/lớp, 2 lần uống/ngày", "lớp ba mươi học sinh một lớp hai lần uống một ngày"},
      // Kept: unit ratios, a choice, words without a number.
      {"Chạy 60 km/h", "chạy sáu mươi ki lô mét trên giờ"},
      {"9,8 m/s2", "chín phẩy tám mét trên giây bình phương"},
      {"Ghi ngày/tháng/năm", "ghi ngày tháng năm"},
      {"1 và/hoặc 2", "một và hoặc hai"},
  });
}

// A decimal glued to its unit before a slash and a time word keeps its decimal mark.
TEST(WordReadings, DecimalGluedToAUnitOverATimeWord) {
  expect_readings({
      {"Dòng chảy đạt 1,8m/giây.", "dòng chảy đạt một phẩy tám mét trên giây"},
      {"Tốc độ 6,25km/giờ", "tốc độ sáu phẩy hai năm ki lô mét trên giờ"},
      {"Nước dâng 0,5m/phút", "nước dâng không phẩy năm mét trên phút"},
      {"Gió 2.5m/giây", "gió hai phẩy năm mét trên giây"},
      {"Tốc độ 24,5km/giờ", "tốc độ hai mươi bốn phẩy năm ki lô mét trên giờ", Dialect::south},
      // Kept: apart from the number, an integer, another divisor, money per a unit.
      {"Dòng chảy 1,8 m/giây", "dòng chảy một phẩy tám mét trên giây"},
      {"Xe chạy 60km/giờ", "xe chạy sáu mươi ki lô mét trên giờ"},
      {"Chạy 1,8m/s, 1,8km/h", "chạy một phẩy tám mét trên giây một phẩy tám ki lô mét trên giờ"},
      {"Giá 1.500đ/kg", "giá một nghìn năm trăm đồng một ki lô gam"},
  });
}

TEST(WordReadings, PercentagePerPeriodOrCount) {
  expect_readings({
      {"Lãi suất 7,5%/năm", "lãi suất bảy phẩy năm phần trăm một năm"},
      {"Lãi suất 7,5%/năm", "lãi suất bảy phẩy năm phần trăm một năm", Dialect::south},
      {"Lãi vay 1,2%/tháng, phí 0,05%/ngày", "lãi vay một phẩy hai phần trăm một tháng phí không phẩy không năm "
                                             "phần trăm một ngày"},
      {"Tăng 6-7%/năm", "tăng sáu đến bảy phần trăm một năm"},
      {"Lãi 5% - 7%/năm", "lãi năm phần trăm đến bảy phần trăm một năm"},
      {"Đạt 24%/quý, hoa hồng 3%/lượt", "đạt hai mươi tư phần trăm một quý hoa hồng ba phần trăm một lượt"},
      {"Đạt 24%/quý", "đạt hai mươi bốn phần trăm một quý", Dialect::south},
      // Kept: a percentage of something that is no period or count.
      {"Nợ công 37%/GDP", "nợ công ba mươi bảy phần trăm giê đê pê"},
      {"Đạt 50%/tổng số", "đạt năm mươi phần trăm tổng số"},
  });
}

TEST(WordReadings, UnitsAndDegrees) {
  expect_readings({
      {"5 ml, 500 mg", "năm mi li lít năm trăm mi li gam"},
      {"3 ha, 50 MW, 2 GW", "ba héc ta năm mươi mê ga oát hai gi ga oát"},
      {"5000 mAh, 100 Mbps, 2 bar", "năm nghìn mi li am pe giờ một trăm mê ga bít trên giây hai ba"},
      {"Trời 35oC", "trời ba mươi lăm độ xê"},
      {"35 ºC", "ba mươi lăm độ xê"},
      {"25°C", "hai mươi lăm độ xê"},
      {"5 mL", "năm mi li lít"},
      // The kitchen's grams, spoons and calories.
      {"Ướp 500gr thịt với 2 tbsp nước mắm, 1/2 tsp muối", "ướp năm trăm gam thịt với hai muỗng canh nước mắm một "
       "phần hai muỗng cà phê muối"},
      {"Mỗi phần 450 kcal, 120kcal, 90 cal", "mỗi phần bốn trăm năm mươi ki lô ca lo một trăm hai mươi ki lô ca lo "
       "chín mươi ca lo"},
      {"Thêm 1 tbsp dầu, 2 gr bột", "thêm một muỗng canh dầu hai gam bột"},
  });
}

TEST(WordReadings, HeightsCaratsBloodPressureAndInches) {
  expect_readings({
      {"Anh ấy cao 1m68, nặng 60 kg.", "anh ấy cao một mét sáu mươi tám nặng sáu mươi ki lô gam"},
      {"cao 1m7", "cao một mét bảy"},
      {"nhẫn vàng 18K", "nhẫn vàng mười tám ca"},
      {"Vàng 24K tăng giá", "vàng hai mươi bốn ca tăng giá", Dialect::south},
      {"Huyết áp 140/90 mmHg", "huyết áp một trăm bốn mươi trên chín mươi mi li mét thuỷ ngân"},
      {"huyết áp của ông là 120/80", "huyết áp của ông là một trăm hai mươi trên tám mươi"},
      {"màn hình 55 inch", "màn hình năm mươi lăm inh"},
      // A resolution after a screen's size.
      {"Màn 27 inch 2K, tivi 55 inch 4K", "màn hai mươi bảy inh hai ca ti vi năm mươi lăm inh bốn ca"},
      {"500 kWh/năm", "năm trăm ki lô oát giờ một năm"},
      {"500 kWh/năm", "năm trăm ki lô oát giờ một năm", Dialect::south},
      // Kept: areas and volumes, kelvin, money, a pressure's unit, a fraction elsewhere.
      {"căn hộ 50m2, 1m3 nước", "căn hộ năm mươi mét bình phương một mét lập phương nước"},
      {"373 K", "ba trăm bảy mươi ba ken vin"},
      {"giá 200K", "giá hai trăm nghìn"},
      {"áp suất 760 mmHg", "áp suất bảy trăm sáu mươi mi li mét thuỷ ngân"},
      {"Đường huyết 7 mmol/L, chip 3nm, sóng 550 nm", "đường huyết bảy mi li mon trên lít chíp ba na nô mét sóng năm trăm năm mươi na nô mét"},
      {"đạt 140/90", "đạt một trăm bốn mươi phần chín mươi"},
      // A width or length of a house, a lot or a road; an area after the same words stays one.
      {"Nhà rộng 6m5, dài 18m, mặt tiền 4m25", "nhà rộng sáu mét năm dài mười tám mét mặt tiền bốn mét hai mươi lăm"},
      {"Đất ngang 5m8, lộ giới 12m5", "đất ngang năm mét tám lộ giới mười hai mét năm"},
      {"Phòng rộng 20m2, kho rộng 6m2, bể dài 2m3", "phòng rộng hai mươi mét bình phương kho rộng sáu mét bình phương "
       "bể dài hai mét lập phương"},
  });
}

TEST(WordReadings, LetterAfterTheNumberOfAPlaceOrAScreen) {
  expect_readings({
      {"Phòng 3C", "phòng ba xê"},
      {"lớp 12A, tầng 5B", "lớp mười hai a tầng năm bê"},
      {"quốc lộ 1A, QL 1A", "quốc lộ một a quốc lộ một a"},
      {"bảng 2B, block 4D", "bảng hai bê bờ lốc bốn dê"},
      {"Nhà số 12A ngõ 34/56", "nhà số mười hai a ngõ ba mươi tư trên năm mươi sáu"},
      {"Số nhà 5B, hẻm 12C, kiệt 7D, ngách 3E, ngõ 9A", "số nhà năm bê hẻm mười hai xê kiệt bảy dê ngách ba e ngõ chín a"},
      {"nhà 24A", "nhà hai mươi bốn a", Dialect::south},
      // A house number of several numbers is read whole.
      {"Kiệt 25/3A, hẻm 123/45B", "kiệt hai mươi lăm trên ba a hẻm một trăm hai mươi ba trên bốn mươi lăm bê"},
      {"Ngõ 12A/34", "ngõ mười hai a trên ba mươi tư"},
      {"Ngõ 104A/5", "ngõ một trăm lẻ bốn a trên năm", Dialect::central},
      {"Tivi 8K", "ti vi tám ca"},
      {"màn hình 4K", "màn hình bốn ca"},
      // Kept: units after a number elsewhere, and letters glued to more digits.
      {"Dòng điện 3 A", "dòng điện ba am pe"},
      {"dòng 12A, cường độ 5A", "dòng mười hai am pe cường độ năm am pe"},
      {"1/2A", "một phần hai am pe"},
      {"373 K", "ba trăm bảy mươi ba ken vin"},
      {"2C", "hai cu lông"},
      {"lớp 10A1", "lớp mười a một"},
  });
}

TEST(WordReadings, InitialsAndRoomsAreNoDistricts) {
  expect_readings({
      {"Cầu thủ H. Đức ghi bàn.", "cầu thủ hát đức ghi bàn"},
      {"Đường chuyền của Q. Hải", "đường chuyền của quy hải"},
      {"Tiền vệ P. Tuấn, thủ môn T. Lâm", "tiền vệ pê tuấn thủ môn tê lâm"},
      {"Ông N. Văn Thanh phát biểu", "ông en văn thanh phát biểu"},
      {"H. Đức lập cú đúp", "hát đức lập cú đúp"},
      {"phòng P.12", "phòng pê mười hai"},
      {"Khách ở căn hộ P.1205, tầng P.3", "khách ở căn hộ pê một nghìn hai trăm linh năm tầng pê ba"},
      {"Khách ở căn hộ P.1205", "khách ở căn hộ pê một ngàn hai trăm lẻ năm", Dialect::south},
      // Kept: districts and wards of two syllables or more, or with a number.
      {"Phòng khám ở P.12, Q.Tân Bình.", "phòng khám ở phường mười hai quận tân bình"},
      {"TX. Sơn Tây, H.Củ Chi", "thị xã sơn tây huyện củ chi"},
      {"Trụ sở ở Q. Hải Châu", "trụ sở ở quận hải châu"},
      {"Ở P. 5, Q. 10", "ở phường năm quận mười"},
      {"Ông Trần Q. Huy", "ông trần quy huy"},
  });
}

TEST(WordReadings, AddressesInSmallLettersDistrictNumbersAndListsOfRooms) {
  expect_readings({
      {"Ở q.Ba Đình, p.Bến Nghé, h.Đông Anh, tx.Hương Trà, x.Tân Lập, kp.3.",
       "ở quận ba đình phường bến nghé huyện đông anh thị xã hương trà xã tân lập khu phố ba"},
      {"Ở kp.24", "ở khu phố hai mươi bốn", Dialect::south},
      {"Nhà ở P.5, Q7 gần chợ.", "nhà ở phường năm quận bảy gần chợ"},
      {"Số 12 Nguyễn Hữu Thọ, Q7, TP.HCM", "số mười hai nguyễn hữu thọ quận bảy thành phố hồ chí minh"},
      {"Căn hộ ở Q10.", "căn hộ ở quận mười"},
      {"UBND H.Thạch Thất họp, X. Tân Lập", "ủy ban nhân dân huyện thạch thất họp xã tân lập"},
      {"phòng P.3 và P.4, tầng P.5, P.6", "phòng pê ba và pê bốn tầng pê năm pê sáu"},
      // Kept: a brand's model, a Q with no address around it or beyond the districts'
      // numbers, small letters before a number set apart, an initial after a family name.
      {"Xe Audi Q7 mới ở Q1, Q7 ra mắt.", "xe ô đi quy bảy mới ở quận một quy bảy ra mắt"},
      {"Chuẩn h.264, x.5, p. 5, Q13 ở đâu", "chuẩn hát hai trăm sáu mươi tư ích năm pê năm quy mười ba ở đâu"},
      {"Ông Nguyễn X. Phúc", "ông nguyễn ích phúc"},
  });
}

TEST(WordReadings, DatesInBracketsSpansListsPlacesAndMonthsWithTheirYear) {
  expect_readings({
      // A date in brackets after a date word and its neighbour.
      {"Sáng nay (28-5), trời mưa.", "sáng nay hai mươi tám tháng năm trời mưa"},
      {"Sáng qua (6.4), trời rét.", "sáng qua sáu tháng tư trời rét"},
      {"Trưa nay (12/3), đoàn đến.", "trưa nay mười hai tháng ba đoàn đến"},
      {"Tối hôm qua (2-9), pháo hoa rực rỡ.", "tối hôm qua hai tháng chín pháo hoa rực rỡ"},
      {"Hôm qua (24-7), đoàn về nước.", "hôm qua hai mươi bốn tháng bảy đoàn về nước", Dialect::south},
      // Spans and lists of dates.
      {"Từ 20-11 đến 25-11", "từ hai mươi tháng mười một đến hai mươi lăm tháng mười một"},
      {"từ 24-12 tới 1-1", "từ hai mươi bốn tháng mười hai tới một tháng một", Dialect::south},
      {"Dịp 30-4, 1-5 năm nay", "dịp ba mươi tháng tư một tháng năm năm nay"},
      {"Ngày 2-9, 1-10.", "ngày hai tháng chín một tháng mười"},
      {"Các ngày 14, 15 và 16-2", "các ngày mười bốn mười lăm và mười sáu tháng hai"},
      {"Áp dụng đến hết 30/6", "áp dụng đến hết ba mươi tháng sáu"},
      // Places named by a date.
      {"Đại lộ 3-2 và Sân vận động 19-5", "đại lộ ba tháng hai và sân vận động mười chín tháng năm"},
      {"Bệnh viện 30-4, Trường 19-5, nhà văn hóa 1-5", "bệnh viện ba mươi tháng tư trường mười chín tháng năm "
                                                      "nhà văn hoá một tháng năm"},
      {"cung văn hoá 2-9, công ty 28-7, xí nghiệp 3-2, nông trường 19-8",
       "cung văn hoá hai tháng chín công ty hai mươi tám tháng bảy xí nghiệp ba tháng hai nông trường mười chín tháng tám"},
      {"khu phố 6-2, ấp 3-2, xã 19-5, phường 26-3",
       "khu phố sáu tháng hai ấp ba tháng hai xã mười chín tháng năm phường hai mươi sáu tháng ba"},
      // A month and its year after a verb or a noun, a leading zero before tháng.
      {"Dự án hoàn thành 9/2024.", "dự án hoàn thành tháng chín năm hai nghìn không trăm hai mươi tư"},
      {"Nhà máy vận hành 6/2026", "nhà máy vận hành tháng sáu năm hai ngàn không trăm hai mươi sáu", Dialect::south},
      {"Kế hoạch 12/2025 đã xong", "kế hoạch tháng mười hai năm hai nghìn không trăm hai mươi lăm đã xong"},
      {"ngày 05 tháng 06", "ngày năm tháng sáu"},
      {"Ký ngày 09 tháng 10 năm 2023", "ký ngày chín tháng mười năm hai ngàn không trăm hai mươi ba", Dialect::central},
      // Kept: ranges with no date word or none reversed, pairs before a counted noun or in
      // another clause, words that only hold a place word, shares and quarters.
      {"Từ 1-2 đến 3-4", "từ một đến hai đến ba đến bốn"},
      {"từ 2-3 đến 4-5 lần", "từ hai đến ba đến bốn đến năm lần"},
      {"Ngày 20-11, 5-6 xe bị hỏng", "ngày hai mươi tháng mười một năm đến sáu xe bị hỏng"},
      {"Chiều 14-2, 3-4 học sinh đến", "chiều mười bốn tháng hai ba đến bốn học sinh đến"},
      {"Thị trường 3-4", "thị trường ba đến bốn"},
      {"xã 2/3 số hộ", "xã hai phần ba số hộ"},
      {"Sáng nay, 5-6 xe bị hỏng", "sáng nay năm đến sáu xe bị hỏng"},
      {"tỷ lệ 1/2000", "tỷ lệ một phần hai nghìn"},
      {"bản đồ tỉ lệ 1/25000", "bản đồ tỉ lệ một phần hai mươi lăm nghìn"},
      {"chiếm 1/2000", "chiếm một phần hai nghìn"},
      {"Quý 2/2024", "quý hai năm hai nghìn không trăm hai mươi tư"},
      {"12/2024", "mười hai phần hai nghìn không trăm hai mươi tư"},
      {"trẻ 06 tháng tuổi", "trẻ sáu tháng tuổi"},
      {"Tiêu hết 3/4 số tiền", "tiêu hết ba phần tư số tiền"},
      {"Ngày 14, 15 và 16-20 người", "ngày mười bốn mười lăm và mười sáu đến hai mươi người"},
  });
}

TEST(WordReadings, DatesAfterAWeekdayAndACommaAHolidayOrBeforeACalendar) {
  expect_readings({
      // A weekday or a day word, a comma, and a date its clause ends with.
      {"Thứ Bảy, 23/11", "thứ bảy hai mươi ba tháng mười một"},
      {"Thứ Bảy, 24/11", "thứ bảy hai mươi bốn tháng mười một", Dialect::south},
      {"(thứ Hai, 2/12), trời rét.", "thứ hai hai tháng mười hai trời rét"},
      {"Vào thứ Sáu, 29/11, tại Hà Nội.", "vào thứ sáu hai mươi chín tháng mười một tại hà nội"},
      {"Chủ nhật, 24/11.", "chủ nhật hai mươi tư tháng mười một"},
      {"Hôm qua, 12-4, trời mưa.", "hôm qua mười hai tháng tư trời mưa"},
      {"Chiều qua, 12.4, trời mưa.", "chiều qua mười hai tháng tư trời mưa"},
      {"Chiều nay 2/9, trời mưa.", "chiều nay hai tháng chín trời mưa"},
      {"Sáng mai 8-10.", "sáng mai tám tháng mười"},
      {"Hôm qua, 12-4, 13-4 và 14-4", "hôm qua mười hai tháng tư mười ba tháng tư và mười bốn tháng tư"},
      {"Thứ Bảy, 23/11 và Chủ nhật, 24/11.", "thứ bảy hai mươi ba tháng mười một và chủ nhật hai mươi tư tháng mười một"},
      {"\"Hôm qua, 12-4\"", "hôm qua mười hai tháng tư"},
      // A day above its month is a date wherever the clause goes on.
      {"Thứ Bảy, 23/11 có mưa.", "thứ bảy hai mươi ba tháng mười một có mưa"},
      {"Chủ nhật, 30-11 trời lạnh.", "chủ nhật ba mươi tháng mười một trời lạnh"},
      {"Hôm qua, 12-4 trời mưa.", "hôm qua mười hai tháng tư trời mưa"},
      {"Thứ Bảy, 12/5 học sinh nghỉ.", "thứ bảy mười hai tháng năm học sinh nghỉ"},
      // A holiday's name, its first word a capital; a lunar or solar calendar after the date.
      {"Ngày Nhà giáo Việt Nam 20/11", "ngày nhà giáo việt nam hai mươi tháng mười một"},
      {"Ngày Nhà giáo Việt Nam (20-11) năm nay", "ngày nhà giáo việt nam hai mươi tháng mười một năm nay"},
      {"Ngày Nhà giáo Việt Nam 24-11", "ngày nhà giáo việt nam hai mươi bốn tháng mười một", Dialect::south},
      {"Ngày Quốc tế Thiếu nhi 1/6.", "ngày quốc tế thiếu nhi một tháng sáu"},
      {"Tết Trung thu 15/8 âm lịch", "tết trung thu mười lăm tháng tám âm lịch"},
      {"(tức 15/8 âm lịch)", "tức mười lăm tháng tám âm lịch"},
      {"Giỗ Tổ Hùng Vương 10-3 âm lịch", "giỗ tổ hùng vương mười tháng ba âm lịch"},
      // Kept: an ordinal, a count or a share after the comma or the name, a clause that goes
      // on, a verb or a score in the name, a holiday's day below its month before a noun.
      {"Lần thứ hai, 1/3 số phiếu.", "lần thứ hai một phần ba số phiếu"},
      {"Thứ Bảy, 2-3 người đến.", "thứ bảy hai đến ba người đến"},
      {"Sáng nay, 1/6 trẻ em vui chơi.", "sáng nay một phần sáu trẻ em vui chơi"},
      {"Hôm nay 2/3 học sinh nghỉ.", "hôm nay hai phần ba học sinh nghỉ"},
      {"Sáng nay, 5-6 xe bị hỏng", "sáng nay năm đến sáu xe bị hỏng"},
      {"Ngày Hà Nội có 2/3 dân số mắc bệnh.", "ngày hà nội có hai phần ba dân số mắc bệnh"},
      {"Ngày Hà Nội đón 2/3 lượng khách", "ngày hà nội đón hai phần ba lượng khách"},
      {"Ngày Arsenal thắng 2-1, cả thành phố vui.", "ngày a xen nan thắng hai một cả thành phố vui"},
      {"Ngày Quốc tế Lao động 1/5 người lao động được nghỉ",
       "ngày quốc tế lao động một phần năm người lao động được nghỉ"},
      {"Uống 1/3 âm lượng", "uống một phần ba âm lượng"},
  });
}

TEST(WordReadings, DayListsSpansAndListsOfDatesWhoseLastOrFirstIsADate) {
  expect_readings({
      // Days listed before the day that carries the month, and a span from a day.
      {"ngày 8 và 9/10", "ngày tám và chín tháng mười"},
      {"(ngày 8 và 9/10).", "ngày tám và chín tháng mười"},
      {"ngày 28, 29 và 30/4", "ngày hai mươi tám hai mươi chín và ba mươi tháng tư"},
      {"ngày 23 và 24/10", "ngày hai mươi ba và hai mươi bốn tháng mười", Dialect::south},
      {"mùng 1 và 2/1", "mùng một và hai tháng một"},
      {"(từ 6 đến 12-7)", "từ sáu đến mười hai tháng bảy"},
      {"từ 6 tới 12-7, trời nắng.", "từ sáu tới mười hai tháng bảy trời nắng"},
      // Lists after a plural noun, and spans of dates written with dots.
      {"Những ngày 27-7, 19-8 vừa qua", "những ngày hai mươi bảy tháng bảy mười chín tháng tám vừa qua"},
      {"những ngày 27/7, 19/8, 2/9 và 30/4",
       "những ngày hai mươi bảy tháng bảy mười chín tháng tám hai tháng chín và ba mươi tháng tư"},
      {"những ngày 24/7, 14/8 vừa qua", "những ngày hai mươi bốn tháng bảy mười bốn tháng tám vừa qua", Dialect::south},
      {"Các dịp 30-4, 1-5, 2-9 đều đông khách", "các dịp ba mươi tháng tư một tháng năm hai tháng chín đều đông khách"},
      {"từ 02.01 đến 28.02", "từ hai tháng một đến hai mươi tám tháng hai"},
      {"Từ 02.01 đến 28.02, trời lạnh.", "từ hai tháng một đến hai mươi tám tháng hai trời lạnh"},
      {"từ 01.03 tới 05.03.", "từ một tháng ba tới năm tháng ba"},
      // Kept: listed days that do not rise, a count, ranges whose last pair may be a range,
      // a count in a list, decimals not written DD.MM or before a word of magnitude.
      {"ngày 9 và 8/10", "ngày chín và tám phần mười"},
      {"ngày 2 và 3/4 cốc", "ngày hai và ba phần tư cốc"},
      {"(từ 6 đến 8-9)", "từ sáu đến tám đến chín"},
      {"Từ 5 đến 7-8 độ.", "từ năm đến bảy đến tám độ"},
      {"Những ngày 27-7, 5-6 người đến", "những ngày hai mươi bảy tháng bảy năm đến sáu người đến"},
      {"từ 1.2 đến 3.4", "từ một phẩy hai đến ba phẩy bốn"},
      {"từ 12.5 đến 15.3", "từ mười hai phẩy năm đến mười lăm phẩy ba"},
      {"từ 2.01 đến 28.02", "từ hai phẩy không một đến hai mươi tám phẩy không hai"},
      {"từ 02.01 đến 28.02 triệu", "từ hai phẩy không một đến hai mươi tám phẩy không hai triệu"},
  });
}

TEST(WordReadings, MonthRangesMonthListsSpacedDatesAndSchoolsNamedByADate) {
  expect_readings({
      // Ranges and lists of months with their years, months of one year.
      {"từ 03/2024 - 06/2025",
       "từ tháng ba năm hai nghìn không trăm hai mươi tư đến tháng sáu năm hai nghìn không trăm hai mươi lăm"},
      {"(03/2024 – 06/2025).",
       "tháng ba năm hai nghìn không trăm hai mươi tư đến tháng sáu năm hai nghìn không trăm hai mươi lăm"},
      {"tháng 3/2023 - 4/2023",
       "tháng ba năm hai nghìn không trăm hai mươi ba đến tháng tư năm hai nghìn không trăm hai mươi ba"},
      {"01-06/2024", "từ tháng một đến tháng sáu năm hai nghìn không trăm hai mươi tư"},
      {"01-04/2024", "từ tháng một đến tháng tư năm hai ngàn không trăm hai mươi tư", Dialect::central},
      {"Trong 01-06/2024 có 5 vụ.", "trong tháng một đến tháng sáu năm hai nghìn không trăm hai mươi tư có năm vụ"},
      {"tháng 1-6/2024, doanh thu tăng", "tháng một đến tháng sáu năm hai nghìn không trăm hai mươi tư doanh thu tăng"},
      {"Tháng 3/2023, 4/2023 và 5/2023.",
       "tháng ba năm hai nghìn không trăm hai mươi ba tháng tư năm hai nghìn không trăm hai mươi ba "
       "và tháng năm năm hai nghìn không trăm hai mươi ba"},
      {"(Tháng 3/2024, 4/2024)",
       "tháng ba năm hai ngàn không trăm hai mươi bốn tháng tư năm hai ngàn không trăm hai mươi bốn", Dialect::south},
      {"Dự án hoàn thành (9/2024).", "dự án hoàn thành tháng chín năm hai nghìn không trăm hai mươi tư"},
      {"hoàn thành 9/2024, 10/2024",
       "hoàn thành tháng chín năm hai nghìn không trăm hai mươi tư tháng mười năm hai nghìn không trăm hai mươi tư"},
      // A whole date with blanks around its marks.
      {"15 - 8 - 1990", "ngày mười lăm tháng tám năm một nghìn chín trăm chín mươi"},
      {"Sinh ngày 15 - 8 - 1990 tại Huế.", "sinh ngày mười lăm tháng tám năm một nghìn chín trăm chín mươi tại huế"},
      {"(15 / 8 / 1990), trời mưa", "ngày mười lăm tháng tám năm một nghìn chín trăm chín mươi trời mưa"},
      {"Hôm qua, 15 - 8 - 1990, trời mưa",
       "hôm qua ngày mười lăm tháng tám năm một nghìn chín trăm chín mươi trời mưa"},
      {"15 - 8 - 2024", "ngày mười lăm tháng tám năm hai ngàn không trăm hai mươi tư", Dialect::central},
      // An acronym between a place and its date.
      {"Trường THCS 8-3", "trường trung học cơ sở tám tháng ba"},
      {"Trường THPT 26-3, Trường THCS 8-3.",
       "trường trung học phổ thông hai mươi sáu tháng ba trường trung học cơ sở tám tháng ba"},
      {"Trường THCS 8-3 có 2/3 học sinh giỏi", "trường trung học cơ sở tám tháng ba có hai phần ba học sinh giỏi"},
      // Kept: shares, a count after the list, years alone, a count after a spaced date, a
      // share after a school, a market.
      {"tỷ lệ 1/2000 - 1/5000", "tỷ lệ một phần hai nghìn một phần năm nghìn"},
      {"tỷ lệ (1/2000)", "tỷ lệ một phần hai nghìn"},
      {"Tháng 3/2023, 1/2000 trường hợp",
       "tháng ba năm hai nghìn không trăm hai mươi ba một phần hai nghìn trường hợp"},
      {"Năm 1990 - 2000", "năm một nghìn chín trăm chín mươi đến hai nghìn"},
      {"Giá 15 - 8 - 1990 đồng", "giá mười lăm đến tám một nghìn chín trăm chín mươi đồng"},
      {"Trường THCS 2/3 số học sinh", "trường trung học cơ sở hai phần ba số học sinh"},
      {"Thị trường ABC 3-4", "thị trường a bê xê ba đến bốn"},
  });
}

TEST(WordReadings, HoursWithGAndTimesWithSeconds) {
  expect_readings({
      {"Tàu chạy lúc 7g30", "tàu chạy lúc bảy giờ ba mươi phút"},
      {"Khai mạc lúc 14g05", "khai mạc lúc mười bốn giờ năm phút"},
      {"Xảy ra lúc 21g26p tối qua", "xảy ra lúc hai mươi mốt giờ hai mươi sáu phút tối qua"},
      {"Xảy ra lúc 21h26p", "xảy ra lúc hai mươi mốt giờ hai mươi sáu phút", Dialect::south},
      {"Tàu đến lúc 4g50", "tàu đến lúc bốn giờ năm mươi phút", Dialect::central},
      {"Về đích sau 2:09:35", "về đích sau hai giờ chín phút ba mươi lăm giây"},
      {"Thời gian 01:20:30", "thời gian một giờ hai mươi phút ba mươi giây"},
      {"Về đích sau 2:09:24", "về đích sau hai giờ chín phút hai mươi bốn giây", Dialect::south},
      {"Cập nhật lúc 14:30:00", "cập nhật lúc mười bốn giờ ba mươi phút"},
      // Kept: grams, a g beyond a clock, the 5G network, ratios and times of day.
      {"Mua 500g thịt, 5g muối", "mua năm trăm gam thịt năm gam muối"},
      {"25g70", "hai mươi lăm giê bảy mươi"},
      {"Mạng 5G", "mạng năm giê"},
      {"Tỷ lệ 1:20:30", "tỷ lệ một trên hai mươi trên ba mươi"},
      {"Họp lúc 8:30", "họp lúc tám giờ ba mươi phút"},
  });
}

// Hours, minutes and seconds written compact, an hour written with a bare g or a capital H
// among the words of a clock, and a race's result with parts of a second.
TEST(WordReadings, CompactTimesAndRaceResults) {
  expect_readings({
      {"Thời gian 9h5m10s", "thời gian chín giờ năm phút mười giây"},
      {"Về đích lúc 21h30m15s, kỷ lục 8h15p30s.",
       "về đích lúc hai mươi mốt giờ ba mươi phút mười lăm giây kỷ lục tám giờ mười lăm phút ba mươi giây"},
      {"Hẹn 7h5p nhé", "hẹn bảy giờ năm phút nhé"},
      {"Về đích 24h24m24s", "về đích hai mươi bốn giờ hai mươi bốn phút hai mươi bốn giây", Dialect::south},
      {"Dậy lúc 6g sáng", "dậy lúc sáu giờ sáng"},
      {"Hẹn lúc 6g", "hẹn lúc sáu giờ"},
      {"21H TỐI NAY", "hai mươi mốt giờ tối nay"},
      {"Lúc 18H30", "lúc mười tám giờ ba mươi phút"},
      {"Về đích với 3:45,27", "về đích với ba phút bốn mươi lăm phẩy hai mươi bảy giây"},
      {"Kỷ lục 2:09:35,5 và 0:45,05.",
       "kỷ lục hai giờ chín phút ba mươi lăm phẩy năm giây và bốn mươi lăm phẩy không năm giây"},
      {"Cán đích 3:45.27 giây", "cán đích ba phút bốn mươi lăm phẩy hai mươi bảy giây"},
      {"Chạy 3:24,24", "chạy ba phút hai mươi bốn phẩy hai mươi bốn giây", Dialect::south},
      // Kept: grams, a g or H with no clock around, minutes or seconds past 59, one digit of
      // minutes with no p or m, a clock time before a comma, a ratio.
      {"Mua 6g đường, 5g muối, 6g tối đa mỗi ngày.",
       "mua sáu gam đường năm gam muối sáu gam tối đa mỗi ngày"},
      {"Thêm 5g sáng kiến", "thêm năm gam sáng kiến"},
      {"Bút chì 2H và 2B", "bút chì hai hát và hai bê"},
      {"Hạn 9h5m70s", "hạn chín hát năm em bảy mươi ét"},
      {"Hẹn 7h5 thì muộn", "hẹn bảy hát năm thì muộn"},
      {"Họp lúc 8:30, 15 người dự", "họp lúc tám giờ ba mươi phút mười lăm người dự"},
      {"Họp lúc 8:30,15 người dự", "họp lúc tám giờ ba mươi phút mười lăm người dự"},
      {"Tỷ lệ 1:2,5", "tỷ lệ một trên hai phẩy năm"},
  });
}

// Phone numbers with a country code: +84 stands for the 0 dialled at home; another
// country's plus reads "cộng" and every digit is read.
TEST(WordReadings, PhoneNumbersWithACountryCode) {
  expect_readings({
      {"Gọi +84912345678", "gọi không chín một hai ba bốn năm sáu bảy tám"},
      {"Gọi +84 912 345 678 hoặc +84.912.345.678",
       "gọi không chín một hai ba bốn năm sáu bảy tám hoặc không chín một hai ba bốn năm sáu bảy tám"},
      {"Liên hệ +1 202 555 0143", "liên hệ cộng một hai không hai năm năm năm không một bốn ba"},
      {"Số +65.6123.4567 và +1.800.555.0199.",
       "số cộng sáu năm sáu một hai ba bốn năm sáu bảy và cộng một tám không không năm năm năm không một chín chín"},
      {"Gọi +44 20 7946 0958 nhé", "gọi cộng bốn bốn hai không bảy chín bốn sáu không chín năm tám nhé",
       Dialect::central},
      // Kept: amounts and numbers with a plus.
      {"Lãi +1.500.000 đồng, tăng +5 000 000", "lãi cộng một triệu năm trăm nghìn đồng tăng năm triệu"},
      {"Tăng +2.5 điểm, T+2", "tăng hai phẩy năm điểm tê cộng hai"},
  });
}

// Numbers said digit by digit: an emergency service's number with the service named, a text
// message's short code, a plate in its own shape, a room with its floor and a dot.
TEST(WordReadings, ServiceShortCodePlateAndRoomNumbersDigitByDigit) {
  expect_readings({
      {"Hãy gọi cứu hỏa 114", "hãy gọi cứu hoả một một bốn"},
      {"Gọi công an 113 ngay", "gọi công an một một ba ngay"},
      {"Gọi ngay cấp cứu 115 hoặc 114.", "gọi ngay cấp cứu một một năm hoặc một một bốn"},
      {"Soạn tin DK gửi 8079", "soạn tin dê ca gửi tám không bảy chín"},
      {"Soạn tin DK V90 gửi 9123 để đăng ký.", "soạn tin dê ca vê chín mươi gửi chín một hai ba để đăng ký"},
      {"Xe khách 51B-234.56 bỏ chạy", "xe khách năm mươi mốt bê hai ba bốn năm sáu bỏ chạy"},
      {"Xe 29B1-123.45 và 30A-123.45.", "xe hai mươi chín bê một một hai ba bốn năm và ba mươi a một hai ba bốn năm"},
      {"Ở phòng 2.07 tầng hai", "ở phòng hai không bảy tầng hai"},
      {"Phòng 12.05, phòng số 3.10", "phòng một hai không năm phòng số ba một không"},
      {"Tại phòng A2.05, phòng B1.203", "tại phòng a hai không năm phòng bê một hai không ba"},
      // Kept: counts and money after the number, numbers with no calling or texting word, a
      // price after a room, decimals.
      {"Gọi cấp cứu 115 lần", "gọi cấp cứu một trăm mười lăm lần"},
      {"Nhắn tin gửi 500 người", "nhắn tin gửi năm trăm người"},
      {"Soạn tin gửi 2000 đồng", "soạn tin gửi hai nghìn đồng"},
      {"Đã gửi 8074 hồ sơ", "đã gửi tám ngàn không trăm bảy mươi bốn hồ sơ", Dialect::south},
      {"Giá phòng 2.50 triệu", "giá phòng hai phẩy năm không triệu"},
      {"Phòng A2.05 giá 2.500 triệu", "phòng a hai không năm giá hai nghìn năm trăm triệu"},
      {"Điểm 2.07, giá 234.56", "điểm hai phẩy không bảy giá hai trăm ba mươi tư phẩy năm sáu"},
  });
}

TEST(WordReadings, ServicePostalPlateAndPlusNumbersDigitByDigit) {
  expect_readings({
      {"Tổng đài 113, 114, 115 hoạt động", "tổng đài một một ba một một bốn một một năm hoạt động"},
      {"Tổng đài 1022 tiếp nhận phản ánh", "tổng đài một không hai hai tiếp nhận phản ánh"},
      {"Đường dây nóng 1080 và hotline: 1055", "đường dây nóng một không tám không và hót lai một không năm năm"},
      {"Gọi ngay 114 hoặc 115", "gọi ngay một một bốn hoặc một một năm"},
      {"Cấp cứu gọi số 115", "cấp cứu gọi số một một năm"},
      {"Đường dây nóng 1800 1567", "đường dây nóng một tám không không một năm sáu bảy"},
      {"Mã bưu chính 700000", "mã bưu chính bảy không không không không không"},
      {"Mã bưu điện của Hà Nội là 100000", "mã bưu điện của hà nội là một không không không không không"},
      {"zip code 10001", "díp cốt một không không không một"},
      {"Xe mang biển số 51A-123.45 bỏ chạy", "xe mang biển số năm mươi mốt a một hai ba bốn năm bỏ chạy"},
      {"Biển kiểm soát 30G-678.90", "biển kiểm soát ba mươi giê sáu bảy tám chín không"},
      {"Xe máy BKS 29-B1 123.45", "xe máy biển kiểm soát hai mươi chín bê một một hai ba bốn năm"},
      {"Xe biển số 51F-12345", "xe biển số năm mươi mốt ép một hai ba bốn năm", Dialect::south},
      {"Gọi +84 912 345 678", "gọi không chín một hai ba bốn năm sáu bảy tám"},
      {"Gọi +84912345678", "gọi không chín một hai ba bốn năm sáu bảy tám", Dialect::central},
      // Kept: counts after the calling word, numbers with no calling word, a plate's look-alike
      // elsewhere, and phone numbers dialled at home.
      {"Gọi 115 lần", "gọi một trăm mười lăm lần"},
      {"Tổng đài có 1000 nhân viên", "tổng đài có một nghìn nhân viên"},
      {"Tổng đài 1000 nhân viên", "tổng đài một nghìn nhân viên"},
      {"Tổng đài nhận 1200 cuộc gọi", "tổng đài nhận một nghìn hai trăm cuộc gọi"},
      {"Nhà số 115 phố Huế", "nhà số một trăm mười lăm phố huế"},
      {"Dân số 700000 người", "dân số bảy trăm nghìn người"},
      {"Biển số đẹp giá 2-3 tỷ", "biển số đẹp giá hai đến ba tỷ"},
      {"Số điện thoại 0912 345 678", "số điện thoại không chín một hai ba bốn năm sáu bảy tám"},
  });
}

TEST(WordReadings, UnitsAndLettersAfterNumbers) {
  expect_readings({
      // K before what it counts is a thousand.
      {"Bài hát đạt 500K lượt nghe", "bài hát đạt năm trăm nghìn lượt nghe"},
      {"Gói cước 200K một tháng", "gói cước hai trăm ngàn một tháng", Dialect::south},
      // A unit alone after mỗi, một, từng, per, trên.
      {"Thịt bò 250.000 đồng mỗi kg", "thịt bò hai trăm năm mươi nghìn đồng mỗi ki lô gam"},
      {"Taxi tính tiền mỗi km, từng kg, mỗi m2", "tắc xi tính tiền mỗi ki lô mét từng ki lô gam mỗi mét bình phương"},
      {"Năng suất 6 tấn trên ha", "năng suất sáu tấn trên héc ta"},
      // A slash between a unit and a Vietnamese time word reads trên; a second per slash.
      {"Xe chạy 60 km/giờ", "xe chạy sáu mươi ki lô mét trên giờ"},
      {"Gió 25 m/giây", "gió hai mươi lăm mét trên giây", Dialect::central},
      {"Giá thuê 300.000 đồng/m2/tháng", "giá thuê ba trăm nghìn đồng một mét bình phương một tháng"},
      // A letter after a house number, house numbers after a delivery word.
      {"Cửa hàng ở 5/12A Lê Văn Sỹ", "cửa hàng ở năm trên mười hai a lê văn sỹ"},
      {"Chung cư ở lô 101-102A đường Phạm Văn Đồng",
       "chung cư ở lô một trăm linh một đến một trăm linh hai a đường phạm văn đồng"},
      {"Ở lô 101-102A", "ở lô một trăm lẻ một đến một trăm lẻ hai a", Dialect::south},
      {"Giao hàng tới 56/3 Cách Mạng Tháng Tám", "giao hàng tới năm mươi sáu trên ba cách mạng tháng tám"},
      {"Gửi hồ sơ đến 18/4 Nguyễn Trãi", "gửi hồ sơ đến mười tám trên bốn nguyễn trãi"},
      {"Giao 24/7 Lê Lợi", "giao hai mươi bốn trên bảy lê lợi", Dialect::south},
      // Lengths after cao, dâng, sâu, xa.
      {"Anh nhảy xa 7m05", "anh nhảy xa bảy mét không năm"},
      {"Nước dâng cao 1m2", "nước dâng cao một mét hai"},
      {"Hố sâu 3m4", "hố sâu ba mét bốn"},
      // Kept: kelvin where nothing is counted or temperatures are talked of, a letter that is
      // no unit, units over units, dates after từ or đến with no delivery, areas and volumes
      // elsewhere, amperes with no street after.
      {"Nhiệt độ bề mặt khoảng 300K.", "nhiệt độ bề mặt khoảng ba trăm ken vin"},
      {"nhiệt độ 300K lúc đó", "nhiệt độ ba trăm ken vin lúc đó"},
      {"373K", "ba trăm bảy mươi ba ken vin"},
      {"Nước sôi ở 373 K.", "nước sôi ở ba trăm bảy mươi ba ken vin"},
      {"Được một A, mỗi m", "được một a mỗi em"},
      {"Ô tô chạy 120 km/h", "ô tô chạy một trăm hai mươi ki lô mét trên giờ"},
      {"Từ 15/2 Chính phủ tăng lương", "từ mười lăm tháng hai chính phủ tăng lương"},
      {"Từ 1/3 đến 1/2 Hà Nội", "từ một phần ba đến một phần hai hà nội"},
      {"căn hộ 5m2, 1m3 nước", "căn hộ năm mét bình phương một mét lập phương nước"},
      {"1/2A, dòng 12A", "một phần hai am pe dòng mười hai am pe"},
  });
}

TEST(WordReadings, FormulasOnlyOfKnownElements) {
  expect_readings({
      {"Xăng RON92", "xăng rôn chín mươi hai"},
      {"Cúm H5N1", "cúm hát năm en một"},
      {"H7N9", "hát bảy en chín"},
      {"COVID19", "cô vít mười chín"},
      {"COVID-19", "cô vít mười chín"},
      // Kept: formulas and ions of known elements, and words that never were formulas.
      {"Fe3+", "sắt ba dương"},
      {"HNO3", "hi đờ rô ni tơ ô xi ba"},
      {"H2O", "hi đờ rô hai ô xi"},
      {"MP3, U23", "em pê ba u hai mươi ba"},
  });
}

// A class's or a model's code is no unit and no formula: a digit glued to a unit is a power
// only after a length or a second, the capitals after a model's number are its series, and a
// word of capitals is a formula where its elements balance or the text speaks of chemistry.
TEST(WordReadings, ClassAndModelCodesAreNoUnitsNorFormulas) {
  expect_readings({
      {"Học sinh lớp 11A3 và 10A2 đạt giải.", "học sinh lớp mười một a ba và mười a hai đạt giải"},
      {"Máy bay Su-27MK, Su-30MK2 và F-16CJ", "máy bay su hai mươi bảy em ca su ba mươi em ca hai và ép mười sáu xê giây"},
      {"Máy bay Su-24MK", "máy bay su hai mươi bốn em ca", Dialect::south},
      {"Su-30KS và A320NEO", "su ba mươi ca ét và a ba hai không neo"},  // no kỹ sư; a syllable stays one
      {"Máy chơi game PS3, PS4 và PS5.", "máy chơi gêm pê ét ba pê ét bốn và pê ét năm"},
      {"Công ty PC1, máy bay KC135", "công ty pê xê một máy bay ca xê một trăm ba mươi lăm"},
      {"Gốc SO4 trong dung dịch, ion NO3", "gốc lưu huỳnh ô xi bốn trong dung dịch i on ni tơ ô xi ba"},
      {"Nước (H2O), máy (PS4)", "nước hi đờ rô hai ô xi máy pê ét bốn"},  // the bracket closes no formula
      // Kept: formulas of compounds, the phrase table's formulas, powers of lengths and
      // seconds, a unit before its power's caret, abbreviations after a count.
      {"Khí CO2, axit H2SO4, muối NaCl", "khí xê ô hai a xít hát hai ét ô bốn muối en a xê lờ"},
      {"Khí NO2, SO2, NH3, CH4 và HNO3", "khí ni tơ ô xi hai lưu huỳnh ô xi hai ni tơ hi đờ rô ba các bon hi đờ rô "
                                         "bốn và hi đờ rô ni tơ ô xi ba"},
      {"Nhà 50m2, bể 5m3, 9,8 m/s2, 3 A^2", "nhà năm mươi mét bình phương bể năm mét lập phương chín phẩy tám mét trên "
                                            "giây bình phương ba am pe bình phương"},
      {"RAM 16GB, lớp có 30HS", "ram mười sáu gi ga bai lớp có ba mươi học sinh"},
  });
}

// Units written otherwise than their symbols, and lengths of sport.
TEST(WordReadings, DegreesLitresCurrencySignsSportLengthsAndChainages) {
  expect_readings({
      {"Trời 30°c, 30° C, góc 90°, nhiệt độ -5°.", "trời ba mươi độ xê ba mươi độ xê góc chín mươi độ nhiệt độ âm năm độ"},
      {"Giá 300₫/kg, thuê 12€/ngày, vé €5.", "giá ba trăm đồng một ki lô gam thuê mười hai ơ rô một ngày vé năm ơ rô"},
      {"Giá 1.500.000₫", "giá một triệu năm trăm ngàn đồng", Dialect::south},
      {"Pha 3 l nước, chai 1,5l.", "pha ba lít nước chai một phẩy năm lít"},
      {"Thành tích 15m20, ném đĩa 60m20, nhảy 2m05.",
       "thành tích mười lăm mét hai mươi ném đĩa sáu mươi mét hai mươi nhảy hai mét không năm"},
      {"Tai nạn ở Km 27+300 quốc lộ 1A, tại Km15.",
       "tai nạn ở ki lô mét hai mươi bảy cộng ba trăm quốc lộ một a tại ki lô mét mười lăm"},
      {"Sạt lở tại km 24+050", "sạt lở tại ki lô mét hai mươi bốn cộng năm mươi", Dialect::south},
      {"Đoàn xe đi từ km 0 đến km 25, sửa đoạn km 15", "đoàn xe đi từ ki lô mét không đến ki lô mét hai mươi lăm sửa đoạn ki lô mét mười lăm"},
      // Kept: a length in an equation, kilometres after a number, KM that is no chainage,
      // lengths of metres elsewhere.
      {"Chu vi P = 2l + 2w", "chu vi pê bằng hai lờ cộng hai vê kép"},
      {"Đi 3 km 500 m, KM 50%", "đi ba ki lô mét năm trăm mét ca em năm mươi phần trăm"},
      {"Đang km 50%, từ km 50% trở lên", "đang ca em năm mươi phần trăm từ ca em năm mươi phần trăm trở lên"},
      {"Chạy 15m20 mất", "chạy mười lăm em hai mươi mất"},
  });
}

TEST(WordReadings, GreekLettersAndPowersInRunningText) {
  expect_readings({
      {"S = πr², với π xấp xỉ 3,14", "ét bằng pi e rờ mũ hai với pi xấp xỉ ba phẩy một bốn"},
      {"π xấp xỉ ba", "pi xấp xỉ ba"},  // no digit and no sign: the Greek letter lets the text in
      {"Góc α, β và ΔT, ΣF", "góc an pha bê ta và đen ta tê xích ma ép"},
      {"σ² là phương sai", "xích ma mũ hai là phương sai"},
      {"x² + y² = z²", "ích mũ hai cộng i dài mũ hai bằng dét mũ hai"},  // an equation without digits
      {"E = mc², 10³ = 1000", "e bằng em xê mũ hai mười mũ ba bằng một nghìn"},
      {"x² = 24", "ích mũ hai bằng hai mươi bốn", Dialect::south},
      // Kept: units, with a number or without.
      {"Điện trở 5 Ω, 10Ω", "điện trở năm ôm mười ôm"},
      {"5 m², 2 m³", "năm mét bình phương hai mét lập phương"},
      {"Giá mỗi m² đất, 1 km²", "giá mỗi mét bình phương đất một ki lô mét bình phương"},
  });
}

TEST(WordReadings, LoneRomanNumeralAfterAWordThatNumbers) {
  expect_readings({
      {"Tập V ra mắt", "tập năm ra mắt"},
      {"Khóa X nhập học", "khoá mười nhập học"},
      {"Phần I, chương V, khoá X", "phần một chương năm khoá mười"},
      {"thế kỷ X, quý I, loại I, đại hội X", "thế kỷ mười quý một loại một đại hội mười"},
      {"Chương IV, thế kỷ XX", "chương bốn thế kỷ hai mươi"},
      {"Lương vùng I, vùng II và vùng IV", "lương vùng một vùng hai và vùng bốn"},
      // A level, a grade or a period numbered by I, as by II.
      {"Béo phì cấp độ I, bỏng độ I, trường cấp I, bậc I", "béo phì cấp độ một bỏng độ một trường cấp một bậc một"},
      {"Hàng hạng I, giai đoạn I, học kỳ I, kì I, đợt I", "hàng hạng một giai đoạn một học kỳ một kì một đợt một"},
      {"Phụ lục I, mục V, khu vực I, giai đoạn II", "phụ lục một mục năm khu vực một giai đoạn hai"},
      // Kept: letters elsewhere.
      {"Nhóm máu A, size X", "nhóm máu a sai ích"},
      {"Vitamin C", "vi ta min xê"},
      {"X là ẩn số", "ích là ẩn số"},
      {"I love you, hạng A", "i lốp i o u hạng a"},
  });
}

TEST(WordReadings, TitlesAndHyphenatedWords) {
  expect_readings({
      {"Kết nối wi-fi", "kết nối oai phai"},
      {"Wi-Fi, e-mail", "oai phai i meo"},
      {"GS.TS Lan", "giáo sư tiến sĩ lan"},
      {"Th.S Hoa", "thạc sĩ hoa"},
      {"TS.BS Hùng", "tiến sĩ bác sĩ hùng"},
      {"GS, PGS, TSKH, ThS", "giáo sư phó giáo sư tiến sĩ khoa học thạc sĩ"},
      {"NSND, NSƯT", "nghệ sĩ nhân dân nghệ sĩ ưu tú"},
      {"CSGT, ĐH, Cty TNHH", "cảnh sát giao thông đại học công ty trách nhiệm hữu hạn"},
      {"COVID", "cô vít"},
      // Kept: parts that no table knows joined, and dots that are no titles.
      {"x-quang", "ích quang"},
      {"Tải file.zip", "tải phai díp"},
      {"Tp.HCM", "thành phố hồ chí minh"},
  });
}

// English titles before a name are said as English says them, and their stop goes on into
// the name as a Vietnamese title's does; the capitals of another abbreviation keep their letters.
TEST(WordReadings, EnglishTitlesBeforeANameAreSaidAndTheirStopGoesOn) {
  expect_readings({
      {"Hotline 0912.345.678 (Mr. Hùng).", "hót lai không chín một hai ba bốn năm sáu bảy tám mít tơ hùng"},
      {"Liên hệ Mr. Nam hoặc Ms. Hoa", "liên hệ mít tơ nam hoặc mít hoa"},
      {"Mr Bean và Mrs Lan, Mr.Hùng", "mít tơ bin và mi xít lan mít tơ hùng"},
      {"kính MR, MRS", "kính em rờ em rờ ét"},
  });
  for (const auto& [text, ends] : std::vector<std::pair<std::string_view, long>>{
           {"Liên hệ Mr. Nam hoặc Mrs. Lan để biết thêm.", 1}, {"Gặp Ms. Hoa ở quán.", 1},
           {"Gặp Mr. Hùng. Sau đó về.", 2}}) {
    const std::vector<SyllableToken> tokens = testing::reading_frontend(Dialect::north).process(text);
    EXPECT_EQ(std::ranges::count_if(tokens, [](const SyllableToken& token) { return token.sentence_end; }), ends)
        << text;
  }
}

TEST(WordReadings, AbbreviationsSaidInFullCapitalsSpelledAndChatAbbreviations) {
  expect_readings({
      // Said in full wherever they stand, in capitals or typed small.
      {"Cho mình xin SĐT và địa chỉ KTX nhé.", "cho mình xin số điện thoại và địa chỉ ký túc xá nhé"},
      {"sđt của shop, Sđt cũ, SDT mới", "số điện thoại của sốp số điện thoại cũ số điện thoại mới"},
      {"Ghi MST, liên hệ CSKH hoặc BKS.", "ghi mã số thuế liên hệ chăm sóc khách hàng hoặc biển kiểm soát"},
      {"Giảm 50% cho HSSV, hssv có thẻ", "giảm năm mươi phần trăm cho học sinh sinh viên học sinh sinh viên có thẻ"},
      {"ck qua stk nhé", "chuyển khoản qua số tài khoản nhé"},
      {"Mang CMND hoặc CCCD, số CMT cũ", "mang chứng minh nhân dân hoặc căn cước công dân số chứng minh thư cũ"},
      {"Đá trên SVĐ Thống Nhất; các DNNN, CSDL quốc gia", "đá trên sân vận động thống nhất các doanh nghiệp nhà nước cơ "
       "sở dữ liệu quốc gia"},
      {"Chi NSNN qua KBNN cho NLĐ, CBCCVC; ký HĐLĐ", "chi ngân sách nhà nước qua kho bạc nhà nước cho người lao động cán "
       "bộ công chức viên chức ký hợp đồng lao động"},
      // Capitals no entry knows are spelled.
      {"Cấp GCN cho hộ", "cấp giê xê en cho hộ"},
      // Joined by «&», the table's entry with its "và"; acronyms no entry joins keep theirs.
      {"Sở TN&MT, Bộ NN&PTNT, Sở KH&CN và Sở GD&ĐT",
       "sở tài nguyên và môi trường bộ nông nghiệp và phát triển nông thôn sở khoa học và công nghệ và sở giáo dục và "
       "đào tạo"},
      {"Phòng R&D, ngành TN và MT", "phòng rờ và dê ngành tê en và em tê"},
      // An acronym with a place or a level after it in one word, and the two written apart.
      {"UBNDTP Hà Nội, MTTQVN, HĐNDTP, UBND TP Hà Nội",
       "ủy ban nhân dân thành phố hà nội mặt trận tổ quốc việt nam hội đồng nhân dân thành phố ủy ban nhân dân thành "
       "phố hà nội"},
      // The street named by the revolution's month; a comment stays a comment.
      {"Ngã tư CMT8, đường Cmt8.", "ngã tư cách mạng tháng tám đường cách mạng tháng tám"},
      {"Kẹt xe ở CMT8", "kẹt xe ở cách mạng tháng tám"},
      {"Đọc cmt đi", "đọc bình luận đi"},
      // Capitals that are no Vietnamese word are letters; those said as words are words.
      {"Khối EU, dự án BOT, gói VIP", "khối e u dự án bê ô tê gói víp"},
      {"EU, BOT và VIP.", "e u bê ô tê và víp"},
      {"Hàng HOT, TOP 10, giao thức UDP, hãng KEY", "hàng hót tóp mười giao thức diu đi pi hãng ca e i"},
      {"con bot trả lời, sale off", "con bót trả lời xeo óp"},
      // ck: a transfer beside money, a husband elsewhere and beside vk.
      {"Đã ck 500k rồi nhé", "đã chuyển khoản năm trăm nghìn rồi nhé"},
      {"Đã ck 500k rồi nhé", "đã chuyển khoản năm trăm ngàn rồi nhé", Dialect::south},
      {"Nhớ ck tiền điện, ck 2 triệu", "nhớ chuyển khoản tiền điện chuyển khoản hai triệu"},
      {"vk ck nhà mình", "vợ chồng nhà mình"},
      {"Ck ơi, nhớ ck tiền điện nhé!", "chồng ơi nhớ chuyển khoản tiền điện nhé"},
      {"ck mình đi làm rồi, vk ck đưa 200k", "chồng mình đi làm rồi vợ chồng đưa hai trăm nghìn"},
      {"CK 2 triệu", "chuyển khoản hai triệu"},
      // ck after a word that makes it a verb is a transfer; after có it is a husband.
      {"Đã ck rồi, nhớ ck nhé, vừa ck xong", "đã chuyển khoản rồi nhớ chuyển khoản nhé vừa chuyển khoản xong"},
      {"Chị ấy có ck rồi, ck trước của chị", "chị ấy có chồng rồi chồng trước của chị"},
      {"ck đồng ý rồi", "chồng đồng ý rồi"},
      // CN after a weekday or a part of the day is Sunday; elsewhere its letters.
      {"Mở cửa thứ 2 - CN, thứ 7 và CN, sáng CN", "mở cửa thứ hai đến chủ nhật thứ bảy và chủ nhật sáng chủ nhật"},
      {"Ngành CN thông tin. CN Nguyễn Văn A", "ngành xê en thông tin xê en nguyễn văn a"},
      // Shop signs and ads.
      {"Hàng FREESHIP, tuyển CTV, Freeship toàn quốc", "hàng phờ ri síp tuyển cộng tác viên phờ ri síp toàn quốc"},
      {"Nhà 3 PN, LH chủ nhà, tuyển GV", "nhà ba phòng ngủ liên hệ chủ nhà tuyển giáo viên"},
      {"Mai đi cf không? Quán cf sách", "mai đi cà phê không quán cà phê sách"},
      {"Đạt giải Nhì HSG cấp tỉnh, đứng đầu BXH", "đạt giải nhì học sinh giỏi cấp tỉnh đứng đầu bảng xếp hạng"},
      {"TNGT ở KDC, LHQ họp, HĐTV", "tai nạn giao thông ở khu dân cư liên hợp quốc họp hội đồng thành viên"},
      {"NSX: 01/12/2026, HSD: 12 tháng", "ngày sản xuất ngày một tháng mười hai năm hai nghìn không trăm hai mươi sáu hạn sử dụng mười hai tháng"},
      // A trip's days and nights; a code whose nights do not fit its days stays letters.
      {"Tour 3N2Đ, combo 2n1đ, 3N3Đ", "tua ba ngày hai đêm com bô hai ngày một đêm ba ngày ba đêm"},
      {"Mã 5N2Đ", "mã năm en hai đê"},
      {"GET 1, SALE OFF, ALL IN ONE", "ghét một xeo óp on in quăn"},
      {"ALO ALO, OKE nhé, bản HIT, chơi bản MOD", "a lô a lô ô kê nhé bản hít chơi bản em o dê"},
      // A word written twice is said twice; an expansion says no word said right before it.
      {"HOT HOT HOT, VIP VIP, đồng VND", "hót hót hót víp víp đồng"},
  });
  // A city written short goes on into its name, one word long too; a sentence after it ends.
  for (const auto& [text, ends] : std::vector<std::pair<std::string_view, long>>{
           {"Sáng nay, TP. Huế đón khách.", 1}, {"TP. Vinh, Nghệ An có mưa.", 1}, {"Ở TP. Hôm nay mưa.", 2}}) {
    const std::vector<SyllableToken> tokens = testing::reading_frontend(Dialect::north).process(text);
    EXPECT_EQ(std::ranges::count_if(tokens, [](const SyllableToken& token) { return token.sentence_end; }), ends)
        << text;
  }
}

// The abbreviations of banking, shops, contracts, forms, school notices, property and job ads
// and sport that their readers never spell, said in full, and the words of their trades.
TEST(WordReadings, AbbreviationsOfTheGenresSaidInFull) {
  expect_readings({
      {"Đến PGD gần nhất. ND: tiền nhà", "đến phòng giao dịch gần nhất nội dung tiền nhà"},
      {"Giao qua GHTK, UBND xã nhận", "giao qua giao hàng tiết kiệm ủy ban nhân dân xã nhận"},
      {"Theo BLDS, BLLĐ, BLHS, BLTTHS và BLTTDS", "theo bộ luật dân sự bộ luật lao động bộ luật hình sự bộ luật tố "
       "tụng hình sự và bộ luật tố tụng dân sự"},
      {"Nơi ĐKHKTT: Hà Nội; HKTT tại Huế", "nơi đăng ký hộ khẩu thường trú hà nội hộ khẩu thường trú tại huế"},
      {"GVCN, GVBM mời PHHS và CMHS; TKB mới", "giáo viên chủ nhiệm giáo viên bộ môn mời phụ huynh học sinh và cha mẹ "
       "học sinh thời khóa biểu mới"},
      {"ĐTB HKI, HKII", "điểm trung bình học kỳ một học kỳ hai"},
      {"Nhà HXH, SHR, CCMN; tuyển gấp, LCB cao", "nhà hẻm xe hơi sổ hồng riêng chung cư mi ni tuyển gấp lương cơ bản "
       "cao"},
      {"ĐKVĐ gặp ĐTVN tại VĐQG", "đương kim vô địch gặp đội tuyển việt nam tại vô địch quốc gia"},
      {"Giao cho ĐVVC, đọc HDSD, giấy KSK", "giao cho đơn vị vận chuyển đọc hướng dẫn sử dụng giấy khám sức khỏe"},
      {"Ký HĐMB, ghi SBD, DTXD 180m2", "ký hợp đồng mua bán ghi số báo danh diện tích xây dựng một trăm tám mươi mét bình "
       "phương"},
      {"Cấp tại Cục CS QLHC về TTXH. Gửi [HCNS]", "cấp tại cục cảnh sát quản lý hành chính về trật tự xã hội gửi hành "
       "chính nhân sự"},
      // The words of the trade as its people say them.
      {"Qua VNPay, VNPAY; ổ NVMe; bán shophouse; thi IELTS", "qua vê en pây vê en pây ổ en vi em i bán sốp hao thi ai "
       "eo"},
      {"Cho e hỏi sp này, mã SP", "cho em hỏi sản phẩm này mã ét pê"},
  });
}

// The forms of chat the phrase table reads, typed small or with a first capital; in capitals the
// same letters are an abbreviation of something else. A letter that stands for a word of chat:
// «ng», «j», «z» wherever no word before names a letter; «t», «r», «e», «m», «k», «a», «b»,
// «c», «h» only in a sentence that holds another form of chat, or right after one.
TEST(WordReadings, ChatFormsAndTheLettersOfChat) {
  expect_readings({
      {"ko sao, hok bít, ntn, ăn j chưa, sao z", "không sao không bít như thế nào ăn gì chưa sao vậy"},
      {"Đc ko? đc mà, Ko đi à", "được không được mà không đi à"},
      {"nt cho mn, ng ta bảo", "nhắn tin cho mọi người người ta bảo"},
      {"hqua đi rồi, tks nha, thks, thx", "hôm qua đi rồi thanh nha thanh thanh"},
      {"mik cx đi, bn tiền", "mình cũng đi bao nhiêu tiền"},
      {"sao bh mới rep z, bye mn", "sao bây giờ mới trả lời vậy bai mọi người"},
      {"cái áo này bn vậy shop?", "cái áo này bao nhiêu vậy sốp"},
      {"mai đi cf k, mai t bao", "mai đi cà phê không mai tôi bao"},
      // Letters in a sentence of chat.
      {"ko sao, e về nhé", "không sao em về nhé"},
      {"hqua t nt cho m mà", "hôm qua tôi nhắn tin cho mình mà"},
      {"ko đi thì thôi, t đi r.", "không đi thì thôi tôi đi rồi"},
      {"k đi đâu, ntn", "không đi đâu như thế nào"},
      {"ăn j chưa, t đói r", "ăn gì chưa tôi đói rồi"},
      {"Tks b nhiều, c Lan ơi, sao h này chưa ngủ z", "thanh bạn nhiều chị lan ơi sao giờ này chưa ngủ vậy"},
      // A particle or an «ok» typed small marks a sentence as chat; so does the sentence before,
      // whose next one may open with a chat letter's capital.
      {"e ăn chưa, a đón e nhé", "em ăn chưa anh đón em nhé"},
      {"ok để t xem r nhắn, về tới nhà r nha", "ô kê để tôi xem rồi nhắn về tới nhà rồi nha"},
      {"Mai đi ăn ko? T bao", "mai đi ăn không tôi bao"},
      {"E đang ở đâu z? A qua đón", "em đang ở đâu vậy anh qua đón"},
      // «ck» after the one who transfers is a transfer; before its owner a husband.
      {"Đc rồi, để mai mình ck cho. ck mình cho đi chơi", "được rồi để mai mình chuyển khoản cho chồng mình cho đi "
       "chơi"},
      // Without another form of chat the letters keep their names; so do those after a word that
      // names a letter, in a list of letters, before or after a number, and in an equation.
      {"t đi r, m ăn chưa", "tê đi rờ em ăn chưa"},
      {"Phương án r, hạng m, vitamin e.", "phương án rờ hạng em vi ta min e"},
      {"ko bt uống vitamin e có tốt ko", "không bê tê uống vi ta min e có tốt không"},
      {"ko hiểu tìm m để làm gì", "không hiểu tìm em để làm gì"},
      {"thế hệ gen z, trục x, y, z, chỉ số i và j", "thế hệ gen dét trục ích y dét chỉ số i và giây"},
      {"ko hiểu k = 2 là sao", "không hiểu ca bằng hai là sao"},
      {"chạy 5 m r ko", "chạy năm mét rồi không"},
      {"ko, e ngại lắm", "không e ngại lắm"},
      {"Uống vitamin a nha, chọn câu b, khối lượng m, thời gian t nhé", "uống vi ta min a nha chọn câu bê khối lượng em "
       "thời gian tê nhé"},
      // A capital opens a sentence of chat only right after one; an option's label or an initial
      // has a stop after it, and «Nha Trang» is no particle.
      {"T chờ ở cổng. Ở Nha Trang. T đi", "tê chờ ở cổng ở nha trang tê đi"},
      {"ko sao. Ừ. T đi", "không sao ừ tê đi"},
      {"ko biết. A. Đúng", "không biết a đúng"},
      // Capitals: a patient, a direct current, a knockout, a school, an initial.
      {"BN 91, nguồn DC, hạ KO, trường MN, NTN, BH", "bê en chín mươi mốt nguồn dê xê hạ ca o trường em en en tê en bê "
       "hát"},
      {"Ông Ng. Văn A và Ng Văn B", "ông en giê văn a và en giê văn bê"},
  });
}

TEST(WordReadings, WebAddressesReadAsOneUnit) {
  expect_readings({
      // The scheme dropped, the dots "chấm", the path's slashes "gạch chéo", its hyphens blanks.
      {"Tra cứu ở https://dichvu.example.vn/tra-cuu nhé.",
       "tra cứu ở đích vu chấm ích dam pồ chấm vê en gạch chéo tra cuu nhé"},
      {"Trang https://dichvu.example.vn/tra-cuu/, rồi www.example.vn",
       "trang đích vu chấm ích dam pồ chấm vê en gạch chéo tra cuu rồi vê kép vê kép vê kép chấm ích dam pồ chấm vê en"},
      {"Xem tại www.hanoi.gov.vn.", "xem tại vê kép vê kép vê kép chấm hà nội chấm gốp chấm vê en"},
      {"Website: WWW.VNPT.VN", "quếp sai vê kép vê kép vê kép chấm vê en pê tê chấm vê en"},
      // Without scheme or www, by the top-level domain; in a list, in brackets, first.
      {"Truy cập vnexpress.net, Tiki.vn và Shopee.vn.",
       "truy cập vờ néc pờ rét chấm nét ti ki chấm vê en và sốp pi chấm vê en"},
      {"(xem http://thanhnien.vn/thoi-su)", "xem thanh niên chấm vê en gạch chéo thoi su"},
      {"vnexpress.net đưa tin.", "vờ néc pờ rét chấm nét đưa tin"},
      {"Đọc 24h.com.vn", "đọc hai mươi tư giờ chấm com chấm vê en"},
      {"Đọc 24h.com.vn", "đọc hai mươi bốn giờ chấm com chấm vê en", Dialect::south},
      {"Mở http://example.com:8080/api nhé", "mở ích dam pồ chấm com hai chấm tám không tám không gạch chéo ây pi ai nhé"},
      // A stop with no blank after it before a Vietnamese word is no address («co», «me»).
      {"Nó bị co.Me nó bảo", "nó bị co me nó bảo"},
      // A label the tables expand as an abbreviation is spelled, as it is typed.
      {"Xem www.bhxh.gov.vn, vnpt.vn", "xem vê kép vê kép vê kép chấm bê hát ích hát chấm gốp chấm vê en vê en pê tê chấm vê en"},
      // Mail addresses keep their reading; names and numbers with a dot are no addresses.
      {"Gửi hotro.kh@vnpt.com.vn, an.binh@gmail.com",
       "gửi hát o tê rờ o chấm ca hát a còng vê en pê tê chấm com chấm vê en an chấm binh a còng gi meo chấm com"},
      // A user part the tables would expand is spelled as it is typed, as a label of the name is;
      // the same letters in the text keep their words.
      {"Hỏi ktx@truong.edu.vn, a.bhxh@tinh.gov.vn về KTX",
       "hỏi ca tê ích a còng trương chấm e dê u chấm vê en a chấm bê hát ích hát a còng tinh chấm gốp chấm vê en "
       "về ký túc xá"},
      {"Tải file.zip, tỷ lệ 1.5, TP.HCM, ASP.NET",
       "tải phai díp tỷ lệ một phẩy năm thành phố hồ chí minh a ét pê chấm nét"},
  });
  // No dot of an address ends a sentence; the stop after one still does.
  for (const std::string_view text :
       {"Xem tại www.sokhdt.hanoi.gov.vn.", "Vào https://dichvu.example.vn/tra-cuu.", "Mua ở Tiki.vn."}) {
    const std::vector<SyllableToken> tokens = testing::reading_frontend(Dialect::north).process(text);
    EXPECT_EQ(std::ranges::count_if(tokens, [](const SyllableToken& token) { return token.sentence_end; }), 1) << text;
    EXPECT_TRUE(tokens.back().sentence_end) << text;
  }
}

}  // namespace
}  // namespace orvane::text
