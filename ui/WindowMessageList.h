#pragma once

#include "engine/MessageList.h"

#include <functional>

class CSortListCtrl;

// The message list as the jobs see it: every call, made on the worker
// thread, is carried out on the user-interface thread while the worker
// waits (directly when it is made there). A row goes to the top, or, once
// the user has sorted the list, where that sort puts it, so that a refill
// stays sorted as its heading's arrow says. A row's cells are those of
// CMessageColumns; it keeps the From, Subject and To fields as they came as
// its cells' sources (CSortListCtrl::CellSource).
//
// With a refusal test the list stands for the checks: while the test says
// yes (a manual session is connected, whose messages the rows are), a
// check's fill leaves the rows alone and only counts what it would have
// shown. Once refused, a fill stays refused until it starts again.
class CWindowMessageList : public CMessageList
{
public:
    using RefusalTest = std::function<bool()>;

    explicit CWindowMessageList(CSortListCtrl& list, RefusalTest refuse = {});

    void DeleteAllRows() override;
    void InsertRowAtTop(const CMailHeader& header) override;
    int GetRowCount() override;

private:
    void OnUiThread(const std::function<void()>& work);
    bool Refused();

    CSortListCtrl& m_list;
    RefusalTest m_refuse;
    bool m_bRefused = false;
    int m_nRows = 0;
};
