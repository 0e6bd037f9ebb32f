#pragma once

// The reasons the POP3 session gives (as its last reply) when a reply could
// not be used: plain sentences for the user, never the bytes of a reply
// that was cut off.
struct CPop3Reasons
{
    static constexpr const char* kClosed = "The server closed the connection.";
    static constexpr const char* kConnectionLost = "The connection to the server failed.";
    static constexpr const char* kStoppedAnswering = "The server stopped answering.";
    static constexpr const char* kTooLong = "The server sent a reply that was too long.";
    static constexpr const char* kUnsolicited = "The server sent data that was not asked for.";
    static constexpr const char* kTooSlow = "The server sent too slowly.";
    static constexpr const char* kCancelled = "Cancelled while waiting for the server.";
    // Complete replies in step that cannot be read; the reply follows.
    static constexpr const char* kBadStat = "The server's answer to STAT could not be read: ";
    static constexpr const char* kBadListing = "The server's message list could not be read.";
};
