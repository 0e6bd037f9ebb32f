#pragma once

#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>

#include <optional>

class QMenu;

// The program's icon in the notification area, from start-up to the end of
// the run. Clicks on it reach the owner through Notify.
class CTrayIcon : public QObject
{
    Q_OBJECT

public:
    // The longest tip the notification area is given, in characters.
    static constexpr int kMaxTipLength = 63;

    explicit CTrayIcon(QObject* parent = nullptr);
    // Takes the icon out of the notification area.
    ~CTrayIcon() override;

    // A null icon is ignored; a shown icon changes at once.
    void SetIcon(const QIcon& icon);
    // The tip, cut to kMaxTipLength characters; a shown icon changes at once.
    void SetTip(const QString& tip);
    // Puts the icon into the notification area once it has an icon.
    void Show();
    void Hide();
    // The menu shown on a right click on the icon.
    void SetMenu(QMenu* menu);

    bool IsShown() const { return m_bShown; }
    QString Tip() const { return m_strTip; }
    QSystemTrayIcon* SystemTrayIcon() { return m_pIcon; }

    // Whether the desktop has a notification area to put the icon in.
    static bool IsAvailable();
    // Tests decide the answer of IsAvailable; none gives the desktop's again.
    static void OverrideAvailability(std::optional<bool> available);

signals:
    // The mouse did something over the icon.
    void Notify(QSystemTrayIcon::ActivationReason reason);

private:
    bool m_bShown = false;
    QIcon m_icon;
    QString m_strTip;
    QSystemTrayIcon* m_pIcon;
};
