/*
 * Builds the scripted POP3 exchanges that the UI tests play back, from a list of test messages.
 * LogIn appends the mailbox login, NOOP and STAT. ListHeaders appends STAT, LIST and one TOP n 0
 * per message. ManualSession and CheckWithoutDeletions both run LogIn and then ListHeaders on a
 * new script, so they build the same exchange.
 */
#include "tests/ui/Pop3Scripts.h"

namespace {

std::string Stat(const std::vector<TestMessage>& messages)
{
    std::uint32_t total = 0;
    for (const auto& message : messages)
        total += message.size;
    // Count and total size in one reply: sizes 100 and 250 give "+OK 2 350\r\n".
    return "+OK " + std::to_string(messages.size()) + " " + std::to_string(total) + "\r\n";
}

std::string Listing(const std::vector<TestMessage>& messages)
{
    std::string listing = "+OK\r\n";
    for (std::size_t i = 0; i < messages.size(); ++i)
        listing += std::to_string(i + 1) + " " + std::to_string(messages[i].size) + "\r\n";
    return listing + ".\r\n";
}

} // namespace

std::string HeaderOf(const TestMessage& message)
{
    return "From: " + message.from + "\r\nTo: joe@example.com\r\nSubject: " + message.subject +
           "\r\nDate: " + message.date + "\r\n";
}

CScriptedPop3Server::Script& LogIn(CScriptedPop3Server::Script& script, const std::vector<TestMessage>& messages)
{
    return script.Append(CScriptedPop3Server::MailboxLogin())
        .Expect("NOOP\r\n")
        .Send("+OK\r\n")
        .Expect("STAT\r\n")
        .Send(Stat(messages));
}

CScriptedPop3Server::Script& ListHeaders(CScriptedPop3Server::Script& script, const std::vector<TestMessage>& messages)
{
    script.Expect("STAT\r\n").Send(Stat(messages));
    // An empty mailbox ends the listing after STAT; no LIST or TOP is expected.
    if (messages.empty())
        return script;
    script.Expect("LIST\r\n").Send(Listing(messages));
    for (std::size_t i = 0; i < messages.size(); ++i)
        script.Expect("TOP " + std::to_string(i + 1) + " 0\r\n").Send("+OK\r\n" + HeaderOf(messages[i]) + "\r\n.\r\n");
    return script;
}

CScriptedPop3Server::Script ManualSession(const std::vector<TestMessage>& messages)
{
    CScriptedPop3Server::Script script;
    LogIn(script, messages);
    ListHeaders(script, messages);
    return script;
}

CScriptedPop3Server::Script CheckWithoutDeletions(const std::vector<TestMessage>& messages)
{
    // The login and the listing; what the check reads after the headers
    // (the bodies it needs) is left to the end of the script, which takes
    // whatever comes and answers QUIT.
    CScriptedPop3Server::Script script;
    LogIn(script, messages);
    return ListHeaders(script, messages);
}
