#pragma once
// Web addresses, read as one unit: their dots are "chấm", their path's slashes "gạch chéo",
// and no dot inside one ends a sentence.

#include <string>
#include <string_view>

#include "core/domain/text/frontend.hpp"

namespace orvane::text {

// An address with its scheme («https://dichvu.example.vn/tra-cuu»), after www
// («www.sokhdt.hanoi.gov.vn») or ending in a top-level domain («vnexpress.net»,
// «Tiki.vn»): the scheme is dropped, every dot of the name reads "chấm", a port "hai chấm"
// and its digits one by one, every slash of the path "gạch chéo", the hyphens and low lines of a path's words are blanks; a label the tables
// read as an abbreviation's words is spelled («bhxh»), the other words stay as written for the
// word reader. A stop after it («… tại tiki.vn.») keeps ending its
// sentence; an e-mail address is left to its own rule, and a name with a dot that ends in no
// top-level domain («file.zip», «Node.js») stays as written.
void read_web_addresses(std::string& text, const TextFrontend& frontend);

// Whether the word reader's reading of a label of an address, all letters, is the words an
// abbreviation stands for, a word for each letter («bhxh» read "bảo hiểm xã hội", «ktx» "ký túc
// xá"): an address is said as it is typed, so such a label is spelled, in the name and in a
// mail address's user part alike.
bool expands_abbreviation(std::string_view label, std::string_view reading);

}  // namespace orvane::text
