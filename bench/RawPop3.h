#pragma once

#include <string>

// The least a POP3 client can be, as the yardstick of the benchmarks: one
// blocking IPv4 socket, each command sent whole, each reply read up to its
// terminator into a string the caller keeps. No line handling beyond that,
// no byte-stuffing undone, no parsing.
class CRawPop3
{
public:
    CRawPop3() = default;
    ~CRawPop3();
    CRawPop3(const CRawPop3&) = delete;
    CRawPop3& operator=(const CRawPop3&) = delete;

    // Connects to the dotted address and port and reads the greeting.
    bool Connect(const std::string& host, int port);
    // Sends the command and reads its reply into `reply` (terminator cut):
    // one line, or up to the lone "." for a multi-line reply. False on a
    // negative reply or a failed socket call, with the reason in Error().
    bool Command(const std::string& line, std::string& reply, bool multiLine);

    const std::string& Error() const { return m_error; }

private:
    // A reply that has gone quiet for this long counts as lost.
    static constexpr int kReceiveTimeoutSeconds = 10;

    bool ReadReply(std::string& reply, bool multiLine);
    bool Fail(const char* what);

    int m_fd = -1;
    std::string m_error;
    char m_chunk[65536];
};
