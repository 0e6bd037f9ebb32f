#pragma once

#include "tests/support/ScriptedPop3Server.h"

#include <string>
#include <vector>

// Transcripts of the POP3 exchanges of the desktop program's sessions.
struct TestMessage
{
    std::string from;
    std::string subject;
    std::string date;
    std::uint32_t size;
};

// The header part of a message, as TOP n 0 returns it.
std::string HeaderOf(const TestMessage& message);
// The login with NOOP and STAT that Connect makes.
CScriptedPop3Server::Script& LogIn(CScriptedPop3Server::Script& script, const std::vector<TestMessage>& messages);
// The listing of headers (STAT, LIST, TOP n 0 of every message) on the
// worker after Connect.
CScriptedPop3Server::Script& ListHeaders(CScriptedPop3Server::Script& script, const std::vector<TestMessage>& messages);
// Connect and the listing of every header.
CScriptedPop3Server::Script ManualSession(const std::vector<TestMessage>& messages);
// A check that deletes nothing: the login and the headers; a body asked
// for afterwards goes unanswered.
CScriptedPop3Server::Script CheckWithoutDeletions(const std::vector<TestMessage>& messages);
