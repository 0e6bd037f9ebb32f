/*
 * Wraps a QSystemTrayIcon and keeps the icon and tip in members, so both can be set before
 * showing. Show pushes both at once, and later SetIcon and SetTip pass changes on only while
 * shown. A process-wide override lets tests replace the desktop's availability answer.
 */
#include "ui/TrayIcon.h"

#include <QMenu>

namespace {

// A function-local static, created on first use; while empty, IsAvailable asks the desktop.
std::optional<bool>& AvailabilityOverride()
{
    static std::optional<bool> available;
    return available;
}

} // namespace

bool CTrayIcon::IsAvailable()
{
    if (AvailabilityOverride())
        return *AvailabilityOverride();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void CTrayIcon::OverrideAvailability(std::optional<bool> available)
{
    AvailabilityOverride() = available;
}

CTrayIcon::CTrayIcon(QObject* parent) : QObject(parent), m_pIcon(new QSystemTrayIcon(this))
{
    m_pIcon->setObjectName(QStringLiteral("systemTrayIcon"));
    // Activation is passed straight on, signal to signal, with its reason.
    connect(m_pIcon, &QSystemTrayIcon::activated, this, &CTrayIcon::Notify);
}

CTrayIcon::~CTrayIcon()
{
    Hide();
}

void CTrayIcon::SetIcon(const QIcon& icon)
{
    if (icon.isNull())
        return;
    m_icon = icon;
    if (m_bShown)
        m_pIcon->setIcon(m_icon);
}

void CTrayIcon::SetTip(const QString& tip)
{
    m_strTip = tip.left(kMaxTipLength);
    // A character outside the basic plane is two units: never keep half.
    if (m_strTip.size() == kMaxTipLength && m_strTip.back().isHighSurrogate())
        m_strTip.chop(1);
    if (m_bShown)
        m_pIcon->setToolTip(m_strTip);
}

void CTrayIcon::Show()
{
    // Show does nothing until an icon is set, and a second call while shown does nothing.
    if (m_icon.isNull() || m_bShown)
        return;
    m_pIcon->setIcon(m_icon);
    m_pIcon->setToolTip(m_strTip);
    m_pIcon->show();
    m_bShown = true;
}

void CTrayIcon::Hide()
{
    if (!m_bShown)
        return;
    m_pIcon->hide();
    m_bShown = false;
}

void CTrayIcon::SetMenu(QMenu* menu)
{
    m_pIcon->setContextMenu(menu);
}
