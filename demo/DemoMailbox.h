#pragma once

#include <string>
#include <vector>

// The demo's mailbox: sixteen messages as they might wait in anybody's
// inbox on a Monday morning. Work and personal mail and two newsletters
// that must stay, and the usual junk: a lottery win, cheap pills, a
// phishing alert, a miracle diet, an "African prince", replica watches,
// free casino spins and a crypto giveaway, each caught by one of the demo
// account's rules or lists (DemoHome.h). Complete message texts with LF
// line ends, in the order POP3 numbers them.
std::vector<std::string> MakeDemoMailbox();
