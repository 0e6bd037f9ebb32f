/*
 * Edits three preference bits of a settings record through three check boxes. The tray box is
 * indented under the autostart box because it depends on it. The boxes start from m_dwPreferences,
 * and ApplyDependency runs once at construction and again on each autostart click. accept rebuilds
 * the whole bit set from the boxes, writes it into the referenced record and passes it to
 * CAutostartEntry::Write.
 */
#include "ui/PreferencesDlg.h"

#include "ui/AutostartEntry.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QVBoxLayout>

namespace {

QCheckBox* MakeCheckBox(QWidget* parent, const char* name, const char* text, const char* tip, bool checked)
{
    auto* box = new QCheckBox(QString::fromLatin1(text), parent);
    box->setObjectName(QLatin1String(name));
    box->setToolTip(QString::fromLatin1(tip));
    box->setChecked(checked);
    return box;
}

} // namespace

CPreferencesDlg::CPreferencesDlg(CSettingsRecord& settings, QWidget* parent) : QDialog(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("preferencesDialog"));
    setWindowTitle(QStringLiteral("Preferences"));
    const std::uint32_t preferences = m_settings.m_dwPreferences;
    m_pAutostart =
        MakeCheckBox(this, "autostartCheckBox", kAutostartText, kAutostartTip, (preferences & PREF_AUTOSTART) != 0);
    m_pStartInTray = MakeCheckBox(this, "startInTrayCheckBox", kStartInTrayText, kStartInTrayTip,
                                  (preferences & PREF_START_IN_TRAY) != 0);
    m_pCheckOnStartup = MakeCheckBox(this, "checkOnStartupCheckBox", kCheckOnStartupText, kCheckOnStartupTip,
                                     (preferences & PREF_CHECK_ON_STARTUP) != 0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pAutostart);
    auto* indented = new QHBoxLayout();
    indented->addSpacing(20);
    indented->addWidget(m_pStartInTray);
    layout->addLayout(indented);
    layout->addWidget(m_pCheckOnStartup);
    layout->addSpacing(8);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // clicked fires only for user actions, not for setChecked, so ApplyDependency is also called
    // once below to set the starting state.
    connect(m_pAutostart, &QCheckBox::clicked, this, &CPreferencesDlg::ApplyDependency);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPreferencesDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPreferencesDlg::reject);
    // Handles a record that has the tray bit set but autostart clear. It opens with the tray box
    // unchecked and disabled, so OK then stores the tray bit clear.
    ApplyDependency();
}

void CPreferencesDlg::ApplyDependency()
{
    if (!m_pAutostart->isChecked())
        m_pStartInTray->setChecked(false);
    m_pStartInTray->setEnabled(m_pAutostart->isChecked());
}

void CPreferencesDlg::accept()
{
    // Starts from zero, so OK clears any bit of the record other than these three.
    std::uint32_t preferences = 0;
    if (m_pAutostart->isChecked())
        preferences |= PREF_AUTOSTART;
    if (m_pStartInTray->isChecked())
        preferences |= PREF_START_IN_TRAY;
    if (m_pCheckOnStartup->isChecked())
        preferences |= PREF_CHECK_ON_STARTUP;
    // The record is changed in place, through the reference kept since construction. Cancel leaves
    // it untouched.
    m_settings.m_dwPreferences = preferences;
    // A failed write is not reported; the bits are stored all the same.
    CAutostartEntry::Write(preferences);
    QDialog::accept();
}
