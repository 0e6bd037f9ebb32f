/*
 * Connects the job-side message list to the sortable list control and runs each call on the
 * control's thread. When a refusal test is given, it is asked on each call until it says yes. From
 * then until the next DeleteAllRows, the control is untouched and only m_nRows counts.
 */
#include "ui/WindowMessageList.h"

#include "ui/MessageColumns.h"
#include "ui/SortListCtrl.h"

#include <QMetaObject>
#include <QThread>

CWindowMessageList::CWindowMessageList(CSortListCtrl& list, RefusalTest refuse)
    : m_list(list), m_refuse(std::move(refuse))
{
}

void CWindowMessageList::OnUiThread(const std::function<void()>& work)
{
    // On the control's own thread the work runs directly, because a blocking queued call to the
    // same thread would never return.
    if (QThread::currentThread() == m_list.thread())
        work();
    else
        QMetaObject::invokeMethod(&m_list, work, Qt::BlockingQueuedConnection);
}

bool CWindowMessageList::Refused()
{
    // Once m_bRefused is set it is cleared only by DeleteAllRows, so the test is not asked again
    // during that fill.
    if (m_refuse && !m_bRefused && m_refuse())
        m_bRefused = true;
    return m_bRefused;
}

void CWindowMessageList::DeleteAllRows()
{
    OnUiThread([this] {
        m_bRefused = false;
        m_nRows = 0;
        if (!Refused())
            m_list.DeleteAllRows();
    });
}

void CWindowMessageList::InsertRowAtTop(const CMailHeader& header)
{
    OnUiThread([this, &header] {
        // Counted before the refusal check, so the count includes rows a refused fill never
        // showed.
        ++m_nRows;
        if (Refused())
            return;
        const int row =
            m_list.InsertRowInOrder(CMessageColumns::RowCells(header), static_cast<std::uint32_t>(header.m_nIndex));
        m_list.SetCellSource(row, CMessageColumns::kFrom, header.m_strFrom);
        m_list.SetCellSource(row, CMessageColumns::kSubject, header.m_strSubject);
        m_list.SetCellSource(row, CMessageColumns::kTo, header.m_strTo);
    });
}

int CWindowMessageList::GetRowCount()
{
    int rows = 0;
    // With a test, the answer is m_nRows; refused after 3 of 10 inserts, the control shows 3 rows
    // and this returns 10.
    OnUiThread([this, &rows] { rows = m_refuse ? m_nRows : m_list.RowCount(); });
    return rows;
}
