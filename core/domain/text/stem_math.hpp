#pragma once
// The STEM pass: TeX-style mathematics, fractions and roots, chemical formulas and
// measurements inside Vietnamese text, read into Vietnamese words before the normaliser's
// own number rules see the text.

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/common/error.hpp"
#include "core/common/regex.hpp"
#include "core/domain/text/numbers.hpp"

namespace orvane::text {

// The characters that let a text without an ASCII digit into the normaliser's rule chain:
// backslash, dollar, percent, at, plus, equals, ampersand, less, greater, ×, ÷, caret,
// underscore, both braces and the slash of a unit ratio such as "km/h".
inline constexpr std::u32string_view STEM_TRIGGERS = U"\\$%@+=&<>×÷^_{}/";

// The fixed readings of mathematics; every one is made of syllables the syllable parser
// accepts.

struct MathCommand {
  std::string_view name;
  std::string_view reading;
  std::string_view letter = {};  // a Greek letter's own character, read so in running text
};

// Greek letters, then operators, relations, arrows and set symbols.
inline constexpr std::array<MathCommand, 64> MATH_COMMANDS = {{
    {"alpha", "an pha", "α"},
    {"beta", "bê ta", "β"},
    {"gamma", "gam ma", "γ"},
    {"delta", "đen ta", "δ"},
    {"epsilon", "ép xi lon", "ε"},
    {"theta", "thê ta", "θ"},
    {"lambda", "lam đa", "λ"},
    {"mu", "miu", "μ"},
    {"pi", "pi", "π"},
    {"rho", "rô", "ρ"},
    {"sigma", "xích ma", "σ"},
    {"phi", "phi", "φ"},
    {"omega", "ô mê ga", "ω"},
    {"zeta", "dê ta", "ζ"},
    {"eta", "ê ta", "η"},
    {"iota", "i ô ta", "ι"},
    {"kappa", "ca pa", "κ"},
    {"nu", "nuy", "ν"},
    {"xi", "xi", "ξ"},
    {"omicron", "ô mi cờ rôn", "ο"},
    {"tau", "tô", "τ"},
    {"upsilon", "úp xi lon", "υ"},
    {"chi", "khi", "χ"},
    {"psi", "pờ xi", "ψ"},
    {"varsigma", "xích ma", "ς"},
    {"Gamma", "gam ma", "Γ"},
    {"Delta", "đen ta", "Δ"},
    {"Theta", "thê ta", "Θ"},
    {"Lambda", "lam đa", "Λ"},
    {"Pi", "pi", "Π"},
    {"Sigma", "xích ma", "Σ"},
    {"Phi", "phi", "Φ"},
    {"Omega", "ô mê ga", "Ω"},
    {"Xi", "xi", "Ξ"},
    {"Upsilon", "úp xi lon", "Υ"},
    {"Psi", "pờ xi", "Ψ"},
    {"times", "nhân"},
    {"cdot", "nhân"},
    {"div", "chia"},
    {"pm", "cộng hoặc trừ"},
    {"neq", "khác"},
    {"ne", "khác"},
    {"le", "nhỏ hơn hoặc bằng"},
    {"leq", "nhỏ hơn hoặc bằng"},
    {"ge", "lớn hơn hoặc bằng"},
    {"geq", "lớn hơn hoặc bằng"},
    {"approx", "xấp xỉ"},
    {"infty", "vô cùng"},
    {"sum", "tổng"},
    {"prod", "tích"},
    {"int", "tích phân"},
    {"partial", "đạo hàm riêng"},
    {"nabla", "na bờ la"},
    {"rightarrow", "suy ra"},
    {"Rightarrow", "suy ra"},
    {"leftarrow", "suy ra ngược"},
    {"in", "thuộc"},
    {"notin", "không thuộc"},
    {"subset", "là tập con của"},
    {"subseteq", "là tập con hoặc bằng của"},
    {"cup", "hợp"},
    {"cap", "giao"},
    {"forall", "với mọi"},
    {"exists", "tồn tại"},
}};

struct MathReplacement {
  std::string_view text;
  std::string_view words;
};

// Applied in this order, so "<=" goes before "<" and "=", and "->" before "-" and ">".
inline constexpr std::array<MathReplacement, 17> MATH_SYMBOLS = {{
    {"<=", " nhỏ hơn hoặc bằng "},
    {">=", " lớn hơn hoặc bằng "},
    {"!=", " khác "},
    {"=>", " suy ra "},
    {"->", " suy ra "},
    {"±", " cộng hoặc trừ "},
    {"×", " nhân "},
    {"÷", " chia "},
    {"=", " bằng "},
    {"+", " cộng "},
    {"-", " trừ "},
    {"<", " nhỏ hơn "},
    {">", " lớn hơn "},
    {"/", " trên "},
    {"·", " nhân "},
    {"*", " nhân "},
    {"%", " phần trăm "},
}};

inline constexpr std::array<MathReplacement, 6> BRACKET_WORDS = {{
    {"(", " mở ngoặc "},
    {")", " đóng ngoặc "},
    {"[", " mở ngoặc vuông "},
    {"]", " đóng ngoặc vuông "},
    {"{", " mở ngoặc nhọn "},
    {"}", " đóng ngoặc nhọn "},
}};

// The maths names of the letters a to z.
inline constexpr std::array<std::string_view, 26> MATH_LETTER_NAMES = {
    "a", "bê", "xê", "dê", "e", "ép", "giê", "hát", "i", "giây", "ca", "e lờ", "em",
    "en", "o", "pê", "quy", "e rờ", "ét", "tê", "u", "vê", "vê kép", "ích", "i dài", "dét"};

// The maths name of an ASCII letter (either case).
std::string_view math_letter_name(char letter);

// The text with its STEM notation read; never fails. Numbers are read by `reader`.
std::string read_stem(std::string_view text, const NumberReader& reader);

// One piece of mathematics (the inside of its delimiters, or a \frac or \sqrt), read and
// trimmed with single blanks between words; never fails.
std::string read_latex_math(std::string_view math, const NumberReader& reader);

// Stops the program: "regex STEM không hợp lệ: {error}: {pattern}".
[[noreturn]] void panic_invalid_stem_regex(const Error& error, std::string_view pattern);

// Compiles a constant pattern of the STEM readers; one that does not compile stops the
// program with "regex {kind} không hợp lệ: {error}: {pattern}".
regex::Regex compile_stem_regex(std::string_view pattern, std::string_view kind = "STEM");

// True when the text holds a Greek letter, which the STEM pass reads in running text, or a
// number form (number_forms.hpp). Read from the bytes: the lead bytes 0xCE and 0xCF of the
// Greek letters begin no Vietnamese letter.
bool holds_greek_or_number_form(std::string_view text);

// True when the text holds a decimal digit of any script (what "\d" of the patterns matches).
bool holds_decimal_digit(std::string_view text);

// True when the character that ends at byte `end`, or starts at byte `pos`, is a decimal
// digit of any script; blanks before it skipped when asked.
bool digit_ends_at(std::string_view text, std::size_t end, bool skip_blanks);
bool digit_starts_at(std::string_view text, std::size_t pos, bool skip_blanks);

// The test before a pattern whose every match holds one of the marks between two numbers
// (blanks between allowed when asked): true when one does.
bool mark_between_digits(std::string_view text, std::initializer_list<std::string_view> marks,
                         bool blanks_between = false);

}  // namespace orvane::text
