/*
 * Routes open requests through a replaceable handler held in one function-local static; while that
 * handler is empty, QDesktopServices opens the address.
 */
#include "ui/DesktopOpener.h"

#include <QDesktopServices>

namespace {

CDesktopOpener::Handler& CurrentHandler()
{
    static CDesktopOpener::Handler handler;
    return handler;
}

} // namespace

bool CDesktopOpener::Open(const QUrl& url)
{
    if (CurrentHandler())
        return CurrentHandler()(url);
    return QDesktopServices::openUrl(url);
}

void CDesktopOpener::SetHandler(Handler handler)
{
    CurrentHandler() = std::move(handler);
}
