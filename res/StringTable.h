#pragma once

// The numbered strings of the program, under the numbers by which the code
// asks for them (string 107 and so on).
enum : int {
    IDP_OLE_INIT_FAILED = 100,
    IDS_ABOUTBOX = 101,
    IDP_SOCKETS_INIT_FAILED = 103,
    IDS_READY = 104,
    IDS_SPARE_PANE = 105,
    IDS_MAILBOX_BUSY = 107,
    IDS_DELETED_MESSAGES = 112,
};

// The text of a numbered string; an empty text for a number not in the
// table.
const char* LoadResString(int id);
