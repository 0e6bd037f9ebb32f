/*
 * Maps string numbers to fixed texts by scanning a constant table from front to back. A number
 * that is not in the table gives an empty text.
 */
#include "res/StringTable.h"

namespace {

struct CStringEntry
{
    int m_nId;
    const char* m_szText;
};

constexpr CStringEntry kStrings[] = {
    {IDP_OLE_INIT_FAILED, "OLE initialization failed.  Make sure that the OLE libraries are the correct version."},
    {IDS_ABOUTBOX, "&About Zolvane..."},
    {IDP_SOCKETS_INIT_FAILED, "Windows sockets initialization failed."},
    {IDS_READY, "Ready"},
    {IDS_SPARE_PANE, " "},
    {IDS_MAILBOX_BUSY, "Cannot check for messages while you are working with the mailbox"},
    {IDS_DELETED_MESSAGES, "Deleted %d message(s)\n"},
};

} // namespace

const char* LoadResString(int id)
{
    for (const CStringEntry& entry : kStrings) {
        // When a number appears twice, the first entry wins.
        if (entry.m_nId == id)
            return entry.m_szText;
    }
    // Returns an empty literal, never null, so callers can use the result without a check.
    return "";
}
