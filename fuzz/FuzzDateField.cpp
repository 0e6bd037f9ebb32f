// The Date field reader on any bytes. Beyond not crashing it must hold:
// - a result is valid exactly when it gives no reason;
// - the header record's date is the reader's;
// - a comment behind the text changes nothing (unless the text ends in a
//   CRLF, which the comment's blank turns into a folded line);
// - a valid date, written out in the RFC 5322 form, reads back the same.
#include "mail/DateFieldReader.h"
#include "mail/MailHeader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool holds, const char* what, std::string_view text)
{
    if (holds)
        return;
    std::fprintf(stderr, "%s: \"%.*s\"\n", what, static_cast<int>(text.size()), text.data());
    std::abort();
}

bool EndsWithLineBreak(std::string_view text)
{
    return text.size() >= 2 && text.substr(text.size() - 2) == "\r\n";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const CDateFieldReader::Result result = CDateFieldReader::Read(text);
    Check(result.date.IsValid() == result.reason.empty(), "validity and reason disagree", text);
    Check(CMailHeader::ParseDateField(std::string(text)) == result.date, "header record reads otherwise", text);

    const CDateFieldReader::Result commented = CDateFieldReader::Read(std::string(text) + " (sent (by) \\) us)");
    if (result.date.IsValid() || !EndsWithLineBreak(text))
        Check(commented.date == result.date, "a comment behind changes the date", text);

    if (!result.date.IsValid())
        return 0;
    const std::string written = result.date.Format("%a, %d %b %Y %H:%M:%S +0000");
    Check(CDateFieldReader::Read(written).date == result.date, "the date written out reads otherwise", text);
    return 0;
}
