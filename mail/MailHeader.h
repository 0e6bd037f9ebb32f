#pragma once

#include "mail/MessageText.h"
#include "platform/DateTime.h"

#include <cstdint>
#include <string>

// The record of one waiting message: its position, the four header texts,
// its size in KB, its date and, when asked for, the whole message.
class CMailHeader
{
public:
    // Builds the record from the message's header text (the TOP reply);
    // an empty text gives four empty texts and an invalid date.
    CMailHeader(int index, std::uint32_t sizeOctets, const CMessageText& header);

    // The "Date" field read as an RFC 5322 date-time (CDateFieldReader): the
    // date and time as written, no zone applied; invalid when it is not one.
    static CDateTime ParseDateField(const std::string& field);

    int m_nIndex = 0; // zero-based; the POP3 number is m_nIndex + 1
    std::string m_strTo;
    std::string m_strCC;
    std::string m_strFrom;
    std::string m_strSubject;
    // The same four fields as a reader sees them, in UTF-8.
    std::string m_strToDecoded;
    std::string m_strCCDecoded;
    std::string m_strFromDecoded;
    std::string m_strSubjectDecoded;
    // The header's Content-Type and Content-Transfer-Encoding fields, as
    // "Name: value" lines ending in CR LF: what reading the body needs.
    std::string m_strMimeFields;
    CMessageText m_text;         // the whole message when bodies were fetched
    std::uint32_t m_nSizeKB = 0; // LIST size in octets >> 10
    CDateTime m_date;
    // Whether the header came in (TOP answered). The texts of a header that
    // could not be read are empty, and no header test may hold on them.
    bool m_bHeaderRead = false;
};
