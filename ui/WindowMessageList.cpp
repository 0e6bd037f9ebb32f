#include "ui/WindowMessageList.h"

#include "engine/NoteAction.h"
#include "ui/SortListCtrl.h"
#include "ui/TextConversion.h"

#include <QMetaObject>
#include <QThread>

CWindowMessageList::CWindowMessageList(CSortListCtrl& list, RefusalTest refuse)
    : m_list(list), m_refuse(std::move(refuse))
{
}

QStringList CWindowMessageList::RowCells(const CMailHeader& header)
{
    return {ToQString(header.m_strFromDecoded), ToQString(header.m_strSubjectDecoded),
            ToQString(header.m_strToDecoded),
            ToQString(header.m_date.Format(kLogTimeFormat)),
            QStringLiteral("%1 KB").arg(static_cast<int>(header.m_nSizeKB))};
}

void CWindowMessageList::OnUiThread(const std::function<void()>& work)
{
    if (QThread::currentThread() == m_list.thread())
        work();
    else
        QMetaObject::invokeMethod(&m_list, work, Qt::BlockingQueuedConnection);
}

bool CWindowMessageList::Refused()
{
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
        ++m_nRows;
        if (Refused())
            return;
        const int row = m_list.InsertRowInOrder(RowCells(header), static_cast<std::uint32_t>(header.m_nIndex));
        m_list.SetCellSource(row, kFromColumn, header.m_strFrom);
        m_list.SetCellSource(row, kSubjectColumn, header.m_strSubject);
        m_list.SetCellSource(row, kToColumn, header.m_strTo);
    });
}

int CWindowMessageList::GetRowCount()
{
    int rows = 0;
    OnUiThread([this, &rows] { rows = m_refuse ? m_nRows : m_list.RowCount(); });
    return rows;
}
