#pragma once

// GMime and libxml2, made ready once for the whole program. Both keep a
// little global state (charset tables, parser globals) that every thread
// shares; they are never shut down, so a decoder may run at any time on
// any thread.
class CMimeLibrary
{
public:
    // Initialises GMime and libxml2 on the first call; later calls return
    // at once. Safe to call from several threads together.
    static void EnsureReady();
};
