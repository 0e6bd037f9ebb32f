// Prepares the demo that scripts/run.sh shows: fills the mailbox of a
// private Dovecot (started by tests/dovecot/dovecot.sh) with the demo
// messages and writes a program folder whose one account checks that
// mailbox, so that zolvane-check --home HOME_DIR can clean it.
//
//   make_demo_home STATE_DIR HOME_DIR

#include "demo/DemoHome.h"
#include "demo/DemoMailbox.h"
#include "tests/dovecot/PrivateDovecot.h"

#include <cstdio>
#include <string>

namespace {

constexpr const char* kProgram = "make_demo_home";

int Fail(const std::string& error)
{
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s STATE_DIR HOME_DIR\n", kProgram);
        return 2;
    }
    const std::string stateDir = argv[1];
    const std::string homeDir = argv[2];
    CPrivateDovecot dovecot;
    std::string error;
    if (!dovecot.Load(stateDir, error))
        return Fail(error);
    const auto messages = MakeDemoMailbox();
    if (!dovecot.Seed(messages, error))
        return Fail(error);
    std::printf("Mailbox %s@%s:%d filled with %zu messages\n", dovecot.User().c_str(), dovecot.Host().c_str(),
                dovecot.Port(), messages.size());
    CDemoHome home;
    if (!home.Create(homeDir, dovecot, error))
        return Fail(error);
    std::printf("Program folder %s written:\n%s", homeDir.c_str(), home.Describe().c_str());
    return 0;
}
