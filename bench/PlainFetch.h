#pragma once

#include "bench/ChildMeasure.h"

#include <string>

class CPrivateDovecot;

// The benchmarks' yardstick, on the plain client of RawPop3.h: what any
// client has to do to hold every message of the mailbox, done with nothing
// in the way.

// USER, PASS, STAT, LIST, then TOP n 0 and RETR n for every message, each
// reply kept in a buffer sized from LIST, then QUIT. The result counts the
// messages and their octets.
RunResult RunRawLoop(const CPrivateDovecot& dovecot);
// The same for the headers alone: USER, PASS, STAT, LIST, then TOP n 0 for
// every message, each reply kept, then QUIT. The result counts the messages
// and their header octets.
RunResult RunRawHeaderLoop(const CPrivateDovecot& dovecot);
// STAT on a connection of its own: the mailbox's message count and size.
// False with the reason in error.
bool QueryMailboxSize(const CPrivateDovecot& dovecot, long& count, long long& octets, std::string& error);
