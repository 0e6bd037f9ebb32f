/*
 * A pool job that posts its callback to the receiver's thread and deletes itself, whether it is
 * run or discarded.
 */
#include "ui/WorkMarker.h"

#include <QMetaObject>
#include <QObject>

CWorkMarker::CWorkMarker(QObject* receiver, std::function<void()> done) : m_pReceiver(receiver), m_done(std::move(done))
{
}

void CWorkMarker::Run(std::uint32_t)
{
    if (m_pReceiver != nullptr)
        QMetaObject::invokeMethod(m_pReceiver, std::move(m_done), Qt::QueuedConnection);
    delete this;
}

void CWorkMarker::Destroy()
{
    delete this;
}
