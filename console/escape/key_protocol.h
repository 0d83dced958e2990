// What a terminal is sent for the kitty keyboard protocol's flag 1
// ("disambiguate escape codes"), under which Esc is a sequence of its own
// and needs no quiet time.
#pragma once

#include <string_view>

namespace console {

// Its query and a device attributes request behind it, which every
// terminal answers: one that has the protocol answers the query first.
inline constexpr std::string_view KEY_PROTOCOL_QUERY = "\x1b[?u\x1b[c";
// Flag 1 pushed on the terminal's stack of flags, and popped.
inline constexpr std::string_view KEY_PROTOCOL_PUSH = "\x1b[>1u";
inline constexpr std::string_view KEY_PROTOCOL_POP = "\x1b[<u";

}  // namespace console
