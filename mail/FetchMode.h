#pragma once

// How CMailbox::FetchAllHeaders lists a mailbox: the header of each message
// alone (TOP n 0), or its whole text too (RETR). Any mode of 0 or more takes
// the bodies, any negative one headers only.
struct CFetchMode
{
    static constexpr int kWithBodies = 0;
    static constexpr int kHeadersOnly = -1;

    // True when a listing in this mode downloads each message whole.
    static constexpr bool TakesBodies(int mode) { return mode >= 0; }
};
