#pragma once

#include "storage/SettingsRecord.h"

#include <QDialog>

class QCheckBox;

// "Preferences": the three preference bits of the settings record, and the
// autostart entry rewritten on OK (the caller then saves the settings).
class CPreferencesDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr const char* kAutostartText = "Start program automatically when your logon to Windows";
    static constexpr const char* kAutostartTip = "Run Zolvane on System startup";
    static constexpr const char* kStartInTrayText = "Minimize program window on startup";
    static constexpr const char* kStartInTrayTip = "Run in system tray";
    static constexpr const char* kCheckOnStartupText = "Check all Accounts on program startup";
    static constexpr const char* kCheckOnStartupTip = "Check all Accounts";

    CPreferencesDlg(CSettingsRecord& settings, QWidget* parent = nullptr);

    void accept() override;

private:
    // The tray box goes with the autostart box: unchecked and disabled
    // without it, enabled (its mark kept) with it.
    void ApplyDependency();

    CSettingsRecord& m_settings;
    QCheckBox* m_pAutostart;
    QCheckBox* m_pStartInTray;
    QCheckBox* m_pCheckOnStartup;
};
