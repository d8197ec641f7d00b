#pragma once
// Money and units: currencies, money written short («150k», «1tr5»), a slash meaning per,
// letters after the number of a place or a screen, degrees and litres written otherwise, and
// a road's chainage («Km 27+300»).

#include <string>
#include <string_view>

#include "core/domain/text/frontend.hpp"

namespace orvane::text {

// Shorthands after numbers, read before the STEM pass, whose unit readers would take their
// letters for units.
void read_number_shorthands(std::string& text, Dialect dialect);
// A unit symbol standing alone after mỗi, một, từng, per or trên: «mỗi kg» is "mỗi ki lô gam".
void read_units_after_per_words(std::string& text);
// «50.000 VND», «50.000 VNĐ», «50000d», «$5», «20$».
void read_currencies(std::string& text, Dialect dialect);

}  // namespace orvane::text
