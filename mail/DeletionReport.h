#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What the server said to the DELE commands of one CMailbox::DeleteMessages.
// An index in neither list got no DELE: the session broke or was cancelled
// before it, or the server's listing does not have the message.
struct CDeletionReport
{
    // Zero-based indexes whose DELE was answered positively.
    std::vector<std::uint32_t> m_accepted;
    // Zero-based indexes whose DELE the server refused in step, each with
    // the server's negative reply.
    std::vector<std::pair<std::uint32_t, std::string>> m_refused;
};
