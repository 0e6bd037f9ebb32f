/*
 * Runs GMime's and libxml2's global setup exactly once, whichever thread calls first.
 */
#include "mail/MimeLibrary.h"

#include <gmime/gmime.h>
#include <libxml/parser.h>

#include <mutex>

void CMimeLibrary::EnsureReady()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_mime_init();
        xmlInitParser();
    });
}
