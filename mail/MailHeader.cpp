/*
 * Builds one message record from a TOP reply's header. It keeps the raw To, CC, From and Subject
 * texts, the MIME field lines, the size in whole KB and the date as written, then decodes the four
 * texts to UTF-8 in the header's declared charset.
 */
#include "mail/MailHeader.h"

#include "mail/DateFieldReader.h"
#include "mail/HeaderFieldDecoder.h"

namespace {

// "Name: value" and CR LF for a field the header has; "" when it has none.
std::string FieldLine(const CMessageText& header, const std::string& name)
{
    const std::string value = header.GetField(name);
    // An empty value gives no line, just as a missing field does.
    if (value.empty())
        return {};
    return name + ": " + value + "\r\n";
}

} // namespace

// The size is rounded down, so 1500 octets >> 10 gives 1 KB.
CMailHeader::CMailHeader(int index, std::uint32_t sizeOctets, const CMessageText& header)
    : m_nIndex(index), m_strTo(header.GetTo()), m_strCC(header.GetCC()), m_strFrom(header.GetFrom()),
      m_strSubject(header.GetSubject()),
      m_strMimeFields(FieldLine(header, "Content-Type") + FieldLine(header, "Content-Transfer-Encoding")),
      m_nSizeKB(sizeOctets >> 10), m_date(ParseDateField(header.GetDate())), m_bHeaderRead(header.HasText())
{
    // The charset is looked up once and shared by all four decodings.
    const std::string charset = CHeaderFieldDecoder::DeclaredCharset(header.GetField("Content-Type"));
    m_strToDecoded = CHeaderFieldDecoder::Decode(m_strTo, charset);
    m_strCCDecoded = CHeaderFieldDecoder::Decode(m_strCC, charset);
    m_strFromDecoded = CHeaderFieldDecoder::Decode(m_strFrom, charset);
    m_strSubjectDecoded = CHeaderFieldDecoder::Decode(m_strSubject, charset);
}

CDateTime CMailHeader::ParseDateField(const std::string& field)
{
    return CDateFieldReader::Read(field).date;
}
