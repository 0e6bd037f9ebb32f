#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

// Finds where one POP3 reply ends in the bytes received for it, whatever
// pieces they come in, and keeps the reply within its bounds. A one-line
// reply ends at its first CRLF; a multi-line reply ends at its first
// "\r\n.\r\n" (dot-stuffing makes that unambiguous), or at the end of its
// status line when that line is negative. Any byte after the end was not
// asked for. The scanner does no input or output of its own.
class CReplyScanner
{
public:
    enum class EState {
        reading,     // the reply has not ended yet
        complete,    // the reply ended with the last byte taken
        unsolicited, // the reply ended and more bytes followed it
        tooLong,     // the reply went past its bound before it ended
    };

    struct Shape
    {
        bool m_bMultiLine = false;
        std::size_t m_nLineBytes = 0; // the most a one-line reply or a status line may hold, CRLF included
        std::size_t m_nReadBound = 0; // the most a multi-line reply may hold, terminator included
        std::size_t m_nKeepBound = 0; // the most of a multi-line reply kept; the rest is read and dropped
        std::size_t m_nSizeHint = 0;  // the size expected, which only caps a growth step (0: none)
    };

    explicit CReplyScanner(const Shape& shape) : m_shape(shape)
    {
        m_shape.m_nKeepBound = std::max(m_shape.m_nKeepBound, m_shape.m_nLineBytes);
    }

    // True when a status line begins with "+OK" in any case.
    static bool IsPositive(std::string_view line)
    {
        return line.size() >= 3 && line[0] == '+' && std::toupper(static_cast<unsigned char>(line[1])) == 'O' &&
               std::toupper(static_cast<unsigned char>(line[2])) == 'K';
    }

    // Takes the next bytes received; the state after them. Once the state
    // is no longer reading, later bytes change nothing.
    EState Take(std::string_view bytes)
    {
        while (m_state == EState::reading && !bytes.empty()) {
            const std::string_view terminator = m_bStatusDone ? kMultiLineEnd : kLineEnd;
            const std::size_t end = FindEnd(m_carry, bytes, terminator);
            const std::string_view part = bytes.substr(0, end == std::string_view::npos ? bytes.size() : end);
            Keep(part);
            bytes.remove_prefix(part.size());
            if (IsOverBound()) {
                m_state = EState::tooLong;
                return m_state;
            }
            if (end != std::string_view::npos)
                EndOfPart();
        }
        if (m_state == EState::complete && !bytes.empty())
            m_state = EState::unsolicited;
        return m_state;
    }

    EState GetState() const { return m_state; }
    // Bytes of this reply received so far.
    std::size_t GetTotal() const { return m_nTotal; }
    // The status line without its CRLF, once it has ended.
    std::string_view GetStatusLine() const { return std::string_view(m_kept).substr(0, m_nStatusLength); }
    // The reply without its terminator, as far as it was kept: the status
    // line, then for a multi-line reply its CRLF and the lines after it.
    // Left empty.
    std::string TakeText() { return std::move(m_kept); }

private:
    static constexpr std::string_view kLineEnd = "\r\n";
    static constexpr std::string_view kMultiLineEnd = "\r\n.\r\n";
    // The first room taken for a reply: not sized from any claim.
    static constexpr std::size_t kFirstRoom = 1024;

    // Offset in chunk just past the first terminator of the stream
    // carry + chunk, where carry (shorter than the terminator) is what came
    // just before chunk; npos when there is none.
    static std::size_t FindEnd(std::string_view carry, std::string_view chunk, std::string_view terminator)
    {
        std::string edge(carry);
        edge.append(chunk.substr(0, terminator.size() - 1));
        const auto inEdge = edge.find(terminator);
        if (inEdge != std::string::npos)
            return inEdge + terminator.size() - carry.size();
        const auto inChunk = chunk.find(terminator);
        return inChunk == std::string_view::npos ? inChunk : inChunk + terminator.size();
    }

    // The status line or the whole reply has just ended.
    void EndOfPart()
    {
        if (m_bStatusDone) {
            // The terminator's CRLF . CRLF is not part of the text.
            m_kept.resize(std::min(m_kept.size(), m_nTotal - kMultiLineEnd.size()));
            m_state = EState::complete;
            return;
        }
        m_bStatusDone = true;
        m_nStatusLength = m_nTotal - kLineEnd.size();
        // A negative status line ends a multi-line reply: nothing follows it.
        if (!m_shape.m_bMultiLine || !IsPositive(GetStatusLine())) {
            m_kept.resize(m_nStatusLength);
            m_state = EState::complete;
        }
    }

    bool IsOverBound() const { return m_nTotal > (m_bStatusDone ? m_shape.m_nReadBound : m_shape.m_nLineBytes); }

    void Keep(std::string_view part)
    {
        m_nTotal += part.size();
        const std::string tail = m_carry + std::string(part.substr(part.size() - std::min(part.size(), kCarry)));
        m_carry = tail.substr(tail.size() - std::min(tail.size(), kCarry));
        const std::size_t room = m_shape.m_nKeepBound - std::min(m_kept.size(), m_shape.m_nKeepBound);
        part = part.substr(0, std::min(room, part.size()));
        const std::size_t needed = m_kept.size() + part.size();
        if (needed > m_kept.capacity())
            m_kept.reserve(NextRoom(needed));
        m_kept.append(part);
    }

    // Room for needed bytes and as many again as are held, so that a long
    // reply is copied only a few times; never more than the size expected
    // when that suffices, never more than the keep bound.
    std::size_t NextRoom(std::size_t needed) const
    {
        std::size_t room = std::max({needed, 2 * m_kept.size(), kFirstRoom});
        if (m_shape.m_nSizeHint >= needed)
            room = std::min(room, m_shape.m_nSizeHint);
        return std::max(needed, std::min(room, m_shape.m_nKeepBound));
    }

    static constexpr std::size_t kCarry = kMultiLineEnd.size() - 1;

    Shape m_shape;
    EState m_state = EState::reading;
    bool m_bStatusDone = false;
    std::size_t m_nStatusLength = 0;
    std::size_t m_nTotal = 0;
    std::string m_carry; // the last bytes of the stream, for a terminator cut by a receive
    std::string m_kept;
};
