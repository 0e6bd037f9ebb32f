#include "mail/MailHeader.h"

#include "mail/DateFieldReader.h"

CMailHeader::CMailHeader(int index, std::uint32_t sizeOctets, const CMessageText& header)
    : m_nIndex(index),
      m_strTo(header.GetTo()),
      m_strCC(header.GetCC()),
      m_strFrom(header.GetFrom()),
      m_strSubject(header.GetSubject()),
      m_strToDecoded(m_strTo),
      m_strCCDecoded(m_strCC),
      m_strFromDecoded(m_strFrom),
      m_strSubjectDecoded(m_strSubject),
      m_nSizeKB(sizeOctets >> 10),
      m_date(ParseDateField(header.GetDate())),
      m_bHeaderRead(header.HasText())
{
}

CDateTime CMailHeader::ParseDateField(const std::string& field)
{
    return CDateFieldReader::Read(field).date;
}
