#pragma once

#include "mail/MailHeader.h"

// The list of a mailbox's messages that a listing or a check fills: the
// window's list control in the desktop program, a plain list elsewhere.
// Each row keeps the message's zero-based index as its item data.
class CMessageList
{
public:
    virtual ~CMessageList() = default;

    virtual void DeleteAllRows() = 0;
    // Adds a row for the message at the top of the list.
    virtual void InsertRowAtTop(const CMailHeader& header) = 0;
    virtual int GetRowCount() = 0;
};
