#pragma once

#include "filter/RuleEvaluation.h"
#include "mail/Mailbox.h"

#include <cstddef>
#include <optional>
#include <vector>

class CFilterContext;

// Judges the messages of a mailbox in their order. With a server that takes
// commands ahead, it first judges the messages that follow without their
// bodies, to learn which of them will read their body, and asks for those
// bodies ahead (RETR) as far as the window goes, so that they arrive while
// earlier messages are judged; a message whose judging reads no body keeps
// the verdict it got then. Without it, each message is judged in its turn.
class CLookAheadJudge
{
public:
    CLookAheadJudge(CMailbox& mailbox, CFilterContext& context);

    // The verdict on the message at position (from 0, in the order of the
    // mailbox's records; positions come in increasing order), reading the
    // body through bodySource when a test reads it, as EvaluateMessage.
    CMessageVerdict Judge(std::size_t position, const CBodySource& bodySource);

private:
    // Judges ahead from m_nNext and asks for the bodies that will be read.
    void AskAhead(std::size_t position);

    CMailbox& m_mailbox;
    CFilterContext& m_context;
    bool m_bAhead;
    std::size_t m_nNext = 0; // the first message not judged ahead yet
    // Verdicts of messages judged ahead that read no body, by position.
    std::vector<std::optional<CMessageVerdict>> m_verdicts;
    bool m_bWaitingForRoom = false; // message m_nNext reads its body, and its RETR did not fit yet
};
