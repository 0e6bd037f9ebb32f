/*
 * Holds both views of one text; AreAlike compares them once and keeps the answer in m_alike.
 */
#include "filter/TextViews.h"

CTextViews::CTextViews(std::string_view raw, std::string_view decoded)
    : m_raw(raw), m_decoded(decoded, ETextView::decoded)
{
}

bool CTextViews::AreAlike()
{
    if (!m_alike)
        m_alike = m_raw.IsEmpty() == m_decoded.IsEmpty() && m_raw.Get() == m_decoded.Get() && m_decoded.IsAscii();
    return *m_alike;
}
