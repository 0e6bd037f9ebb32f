/*
 * Declares a CNoteReceiver for tests whose four overrides only append to lists and whose three
 * getters hand back copies of those lists.
 */
#pragma once

#include "platform/NoteReceiver.h"

#include <mutex>
#include <vector>

// Records every note it is given, and whether it was sent or posted.
class CRecordingNoteReceiver : public CNoteReceiver
{
public:
    // The defaulted comparison checks both fields, so a test can compare a whole recorded list
    // with an expected one in one EXPECT_EQ.
    struct Entry
    {
        CProgressNote note;
        bool sent = false;
        bool operator==(const Entry&) const = default;
    };

    void SendNote(const CProgressNote& note) override;
    void PostNote(const CProgressNote& note) override;
    void ShowMessage(const std::string& text) override;
    void ReportFailure(const std::string& text) override;
    std::vector<Entry> Entries();
    std::vector<std::string> Messages();
    std::vector<std::string> Failures();

private:
    // Guards all three vectors; every member function takes it.
    std::mutex m_lock;
    std::vector<Entry> m_entries;
    std::vector<std::string> m_messages;
    std::vector<std::string> m_failures;
};
