#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (the end of the desktop session, Ctrl-C
// in a terminal) into an orderly end of the program: the signal only writes
// a byte, and the event loop asks the application to quit, so the main
// window stops the worker and saves as at any other exit.
class CQuitOnSignal : public QObject
{
    Q_OBJECT

public:
    explicit CQuitOnSignal(QObject* parent = nullptr);
    ~CQuitOnSignal() override;

signals:
    void Signalled();

private:
    void OnReadable();

    QSocketNotifier* m_pNotifier = nullptr;
};
