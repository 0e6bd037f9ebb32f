#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text that came from a server, made fit to be written into a log line, on
// a terminal or into the status bar: every control character but the tab
// (C0 and DEL) becomes U+FFFD, so that no line break, carriage return or
// escape sequence of a server reaches the reader, and the text is cut to at
// most maxBytes at the start of a UTF-8 character, "..." marking the cut.
std::string ShowableText(std::string_view text, std::size_t maxBytes);

// The longest header field that a log line carries.
inline constexpr std::size_t kLogFieldLimit = 1000;
// The longest server reply that a message quotes.
inline constexpr std::size_t kReplyTextLimit = 512;
