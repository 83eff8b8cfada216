#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tambrel {

// The first key that one object of the JSON text `json` gives twice, at any depth, as UTF-8 (keys
// are compared as JSON reads them, escapes and all); none when every key is given once. A JSON
// reader keeps one of the two values, so such a text does not say which it means. The text must
// be JSON already known to be well formed.
std::optional<std::string> KeyGivenTwice(std::string_view json);

} // namespace tambrel
