#pragma once

#include <QUrl>

#include <functional>

// Opens files and pages with the desktop's default program (the log in a
// text viewer, the help in a browser). Tests replace the opener so that
// nothing is started.
class CDesktopOpener
{
public:
    using Handler = std::function<bool(const QUrl&)>;

    // True when the desktop (or the test's handler) took the address.
    static bool Open(const QUrl& url);
    // An empty handler gives the desktop back.
    static void SetHandler(Handler handler);
};
