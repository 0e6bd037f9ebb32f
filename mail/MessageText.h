#pragma once

#include <string>
#include <string_view>

// One raw message text as TOP or RETR returned it (lines ending in CRLF),
// or nothing at all before a command has filled it. Answers what the header
// part and the body are, and what a header field holds.
class CMessageText
{
public:
    CMessageText() = default;
    virtual ~CMessageText() = default;
    CMessageText(const CMessageText&) = delete;
    CMessageText& operator=(const CMessageText&) = delete;
    CMessageText(CMessageText&&) = default;
    CMessageText& operator=(CMessageText&&) = default;

    // Replaces the text (what RETR and TOP do).
    void SetText(std::string text);
    // Drops the text, leaving nothing.
    void Clear();
    bool HasText() const { return m_bHasText; }
    const std::string& GetText() const { return m_text; }

    // The text before the first blank line (CRLF CRLF); all of it when there
    // is none; empty when there is no text.
    std::string GetHeaderPart() const;
    // The text after the first blank line; empty when there is none.
    std::string GetBody() const;
    // The same, read in place.
    std::string_view GetBodyView() const;
    // The same, taken out of the message, which is left empty: no copy.
    std::string TakeBody();
    // The unfolded value of the first header field called name (matched
    // without regard to case, only at the start of a header line); empty
    // when there is no such field.
    std::string GetField(std::string_view name) const;

    std::string GetFrom() const { return GetField("From"); }
    std::string GetSubject() const { return GetField("Subject"); }
    std::string GetDate() const { return GetField("Date"); }
    std::string GetTo() const { return GetField("To"); }
    std::string GetCC() const { return GetField("CC"); }

private:
    std::string m_text;
    bool m_bHasText = false;
};
