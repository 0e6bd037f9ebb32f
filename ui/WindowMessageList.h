#pragma once

#include "engine/MessageList.h"

#include <QStringList>

#include <functional>

class CSortListCtrl;

// The message list as the jobs see it: every call, made on the worker
// thread, is carried out on the user-interface thread while the worker
// waits (directly when it is made there). A row goes to the top, or, once
// the user has sorted the list, where that sort puts it, so that a refill
// stays sorted as its heading's arrow says.
//
// With a refusal test the list stands for the checks: while the test says
// yes (a manual session is connected, whose messages the rows are), a
// check's fill leaves the rows alone and only counts what it would have
// shown. Once refused, a fill stays refused until it starts again.
class CWindowMessageList : public CMessageList
{
public:
    using RefusalTest = std::function<bool()>;
    // The columns of a row, from the left.
    enum Column : int { kFromColumn = 0, kSubjectColumn, kToColumn, kDateColumn, kSizeColumn };

    explicit CWindowMessageList(CSortListCtrl& list, RefusalTest refuse = {});

    void DeleteAllRows() override;
    void InsertRowAtTop(const CMailHeader& header) override;
    int GetRowCount() override;

    // The cells of a message's row: From, Subject, To (decoded, as a reader
    // sees them), Date and Size. Each row keeps the From, Subject and To
    // fields as they came as its cells' sources (CSortListCtrl::CellSource).
    static QStringList RowCells(const CMailHeader& header);

private:
    void OnUiThread(const std::function<void()>& work);
    bool Refused();

    CSortListCtrl& m_list;
    RefusalTest m_refuse;
    bool m_bRefused = false;
    int m_nRows = 0;
};
