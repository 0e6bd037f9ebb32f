#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The benchmarks' mailbox in the shapes mail has today: newsletters as
// multipart/alternative with a quoted-printable text part and a base64 HTML
// part, HTML-only mail in base64, ISO-8859-1 and Windows-1252 text,
// ISO-2022-JP text, encoded subjects and sender names, and mail with a PDF
// attached (every hundredth attachment well over a megabyte). Message i is
// the same text at every seeding.

// Message number index (from 0), about size octets long, LF line ends.
std::string MakeMimeSampleMessage(int index, std::size_t size);
// A message of about size octets whose one part is a base64 HTML page: the
// largest text a check decodes.
std::string MakeLargeMimeSampleMessage(int index, std::size_t size);
// count messages whose sizes spread from 80 % to 120 % of averageOctets.
std::vector<std::string> MakeMimeSampleMailbox(int count, std::size_t averageOctets);
