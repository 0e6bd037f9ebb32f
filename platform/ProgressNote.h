#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

// Kinds of progress note that work in progress sends to the window.
enum : std::int32_t {
    PN_GET_PROGRESS = 1,    // header n of total fetched
    PN_MAILBOX_STATS = 2,   // message count and mailbox size in KB
    PN_ACCOUNT_UPDATED = 3, // an account's statistics changed
    PN_SESSION_EVENT = 4,   // a PN_EVENT_* below, the account title in m_strText
    PN_DELETED = 5,         // deletion finished, count in m_lParam
    PN_STATE_CHANGED = 6,   // refresh controls; message count or -1/1
    PN_LOG_TEXT = 7,        // a line of the deletion report in m_strText
    PN_CHECK_PROGRESS = 8,  // judging message n of total
};

// What happened to a session: the first value of a PN_SESSION_EVENT note.
enum : std::int32_t {
    PN_EVENT_CONNECTED = 1,
    PN_EVENT_DISCONNECTED = 2,
    PN_EVENT_CANCELLED = 3,
};

// One note: its kind, a first value and a second value. Notes whose second
// value is a text (the account title of kind 4, the log line of kind 7)
// carry the text itself, so a copy can travel to another thread; no text
// stands for the null pointer.
struct CProgressNote
{
    std::int32_t m_nKind = 0;
    std::int32_t m_nValue = 0;
    std::int32_t m_lParam = 0;
    std::optional<std::string> m_strText;

    static CProgressNote Make(std::int32_t kind, std::int32_t value, std::int32_t param,
                              std::optional<std::string> text = std::nullopt)
    {
        return CProgressNote{kind, value, param, std::move(text)};
    }

    bool operator==(const CProgressNote&) const = default;
};
