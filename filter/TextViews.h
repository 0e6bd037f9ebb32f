#pragma once

#include "filter/SearchText.h"

#include <optional>
#include <string>
#include <string_view>

// The two views of one message text that every text test reads: the raw
// bytes as they came, and the decoded text a reader sees (ETextView).
// Refers to the texts it was made from, which must outlive it.
class CTextViews
{
public:
    CTextViews(std::string_view raw, std::string_view decoded);
    // Texts that are about to go away cannot be referred to.
    CTextViews(std::string&&, std::string_view) = delete;
    CTextViews(std::string_view, std::string&&) = delete;
    CTextViews(std::string&&, std::string&&) = delete;

    CSearchText& Raw() { return m_raw; }
    CSearchText& Decoded() { return m_decoded; }
    // Whether the decoded view is the raw one byte for byte, all ASCII (so
    // that whatever reads both alike needs to read only one); worked out
    // on first use.
    bool AreAlike();

private:
    CSearchText m_raw;
    CSearchText m_decoded;
    std::optional<bool> m_alike;
};
