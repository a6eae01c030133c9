#pragma once

#include <string_view>

// The code points of the HTML5 named character reference `name` (written "&name;", given without
// '&' and ';'), or an empty view for a name that HTML5 does not define. Names are case-sensitive.
// The view points into `storage`.
[[nodiscard]] std::u32string_view htmlEntityCodePoints(std::string_view name,
                                                       char32_t (&storage)[2]);
