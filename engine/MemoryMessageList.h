#pragma once

#include "engine/MessageList.h"

#include <string>
#include <vector>

// A message list kept in memory, top row first; its texts are the decoded
// From, Subject and To, as a reader sees them. It is the list of the
// headless checks (zolvane-check), which show no rows but need a list that a
// check fills, so that a complete fill can be told from one cut short by a
// cancel; the desktop program fills its window's list control instead.
class CMemoryMessageList : public CMessageList
{
public:
    struct Row
    {
        int m_nIndex = 0;
        std::string m_strFrom;
        std::string m_strSubject;
        std::string m_strTo;
        CDateTime m_date;
        unsigned m_nSizeKB = 0;
    };

    void DeleteAllRows() override { m_rows.clear(); }
    void InsertRowAtTop(const CMailHeader& header) override
    {
        m_rows.insert(m_rows.begin(), Row{header.m_nIndex, header.m_strFromDecoded, header.m_strSubjectDecoded,
                                          header.m_strToDecoded, header.m_date, header.m_nSizeKB});
    }
    int GetRowCount() override { return static_cast<int>(m_rows.size()); }
    const std::vector<Row>& Rows() const { return m_rows; }

private:
    std::vector<Row> m_rows;
};
