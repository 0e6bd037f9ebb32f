#pragma once

#include "engine/CheckScheduler.h"
#include "engine/WorkerPool.h"
#include "mail/Mailbox.h"
#include "platform/NoteReceiver.h"
#include "storage/Account.h"
#include "storage/MessageRule.h"
#include "storage/SettingsRecord.h"
#include "ui/DialogSeams.h"
#include "ui/WindowMessageList.h"
#include "ui/WorkTracker.h"
#include "ui/ZolvaneDlgUi.h"

#include <QMainWindow>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CTrayIcon;
class QMenu;

// The program's main window: it picks an account, runs checks, opens a
// manual session with one account's mailbox, works with its messages in
// the message list and reaches every other dialog. It owns the accounts,
// the rules, the settings, the session's mailbox, the worker pool, the
// tray icon and the status bar, and receives every job's progress notes.
class CZolvaneDlg : public QMainWindow, public CNoteReceiver
{
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 580;
    static constexpr int kMinimumHeight = 300;
    static constexpr int kMinuteMs = 60 * 1000;
    // After start-up: the check of every account (when the preferences ask
    // for it) and the "New Account" dialog (when there is no account).
    static constexpr int kStartupCheckDelayMs = 3000;
    static constexpr int kNewAccountDelayMs = 500;
    // Help contexts: "Help Contents", and the base of the framework's own.
    static constexpr int kHelpContents = 0x20066;
    // The text of a Date cell: as the log writes dates.
    static constexpr const char* kTraySwitch = "/tray";
    static constexpr const char* kTrayTip = "Zolvane";
    static constexpr const char* kDeleteAccountQuestion = "Delete this Account?";
    static constexpr const char* kGroupSelected = "Selected %1 messages that met the criteria";
    static constexpr const char* kGroupNoneSelected = "No messages met the criteria";
    // A check that has nothing to do says so in the status bar.
    static constexpr const char* kAccountWithoutRules = "Account '%1' does not use deletion rules";
    static constexpr const char* kNoAccountWithRules = "No account uses deletion rules";
    // What the details dialog fetches: bodies of at most this many KB.
    static constexpr int kDetailsBodyLimitKB = 10;

    // arguments: the program's command line ("/tray" starts it hidden).
    explicit CZolvaneDlg(const QStringList& arguments, CDialogSeams seams = {}, QWidget* parent = nullptr);
    // Stops the worker (handling notes meanwhile), then saves the settings
    // with the selected account, ends the manual session and saves the
    // accounts.
    ~CZolvaneDlg() override;

    // Progress notes of the jobs, from any thread.
    void SendNote(const CProgressNote& note) override;
    void PostNote(const CProgressNote& note) override;
    void ShowMessage(const std::string& text) override;
    void ReportFailure(const std::string& text) override;

    // What the window does with a note: status text, log, saved accounts,
    // refreshed controls.
    void OnCheckProgress(const CProgressNote& note);
    void UpdateAccountControls(bool enable);
    void UpdateMessageControls(int count);
    void ShowAccountInfo();
    // Writes text to the log file and adds it to the log pane.
    void AppendLog(const std::string& text);
    void SetStatusText(const QString& text);
    // Refills the account box and selects the account numbered accountId
    // (or keeps the position, or the first entry).
    void RebuildAccountBox(std::uint32_t accountId);
    // Shows the window as start-up leaves it: shown, hidden ("/tray"), or
    // minimised ("/tray" without a notification area).
    void ShowAtStartUp();
    // Opens the help at a context number.
    void ShowHelp(int context);

    // Commands.
    void OnNewAccount();
    void OnEditAccount();
    void OnDeleteAccount();
    void OnAccountSelChange();
    void OnCheckSelectedAccount();
    void OnCheckAllAccounts();
    void OnCancelCheck();
    void OnConnect();
    void OnPreferences();
    void OnViewLog();
    void OnHelpContents();
    void OnAbout();
    void OnExit();
    void OnShowWindow();
    void OnTrayNotify(QSystemTrayIcon::ActivationReason reason);
    // Timers.
    void OnStartupCheckTimer();
    void OnMinuteTimer();
    void OnNewAccountTimer();
    // The message list.
    void OnSelectAllMessages();
    void OnUnselectAllMessages();
    void DeleteCheckedMessages();
    // Tells the user of deletions the server refused or never carried out.
    void TellUndoneDeletions(const CDeletionReport& report);
    void OnSelectMessage();
    void OnUnselectMessage();
    void OnMessageProperties();
    void OnAddToWhiteList();
    void OnAddToBlackList();
    void SelectByCriteria(bool addRule);
    // The list's context menu (154) for the offered commands.
    QMenu* CreateMessageMenu();
    void OnMessageListRightClick(const QPoint& globalPosition);

    // State, for the parts of the program and for tests.
    CCheckScheduler& Scheduler() { return *m_pScheduler; }
    const CAccountList& Accounts() const { return m_accounts; }
    CRuleList& Rules() { return m_rules; }
    CAccount* CurrentAccount() const { return m_pCurrentAccount; }
    CMailbox& Mailbox() { return m_mailbox; }
    CSettingsRecord* Settings() const { return m_pSettings; }
    CTrayIcon& TrayIcon() { return *m_pTrayIcon; }
    const CZolvaneDlgUi& Ui() const { return m_ui; }
    bool IsShowAllowed() const { return m_bShowAllowed; }
    // Work is queued or under way on the worker.
    bool IsBusy() const { return m_work.IsBusy(); }
    // The manual session's listing has not ended yet.
    bool IsSessionListing() const { return m_bSessionListing; }

signals:
    // Exit, the tray's Exit, or the close box: the program is to end.
    void QuitRequested();

public:
    void setVisible(bool visible) override;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnInitDialog(const QStringList& arguments);
    void ConnectCommands();
    void SetupTray();
    void LoadDatabases();
    void StartTimers();
    void Shutdown();

    // Queues work on the worker through submit as one batch of the work
    // tracker; a session listing's batch keeps IsSessionListing true until
    // it has ended.
    void QueueWork(const std::function<void()>& submit, bool sessionListing = false);
    // Refreshes the controls with what they were last refreshed with.
    void RefreshControls();

    void Connect();
    void Disconnect();
    void SendSessionEvent(int event);
    void SaveAccounts();
    void SaveRules();
    CAccount* SelectedAccount() const;
    int FirstSelectedRow() const;
    void AddToList(char kind);
    bool MatchesCriteria(int row, const CMessageRule& criteria) const;

    CZolvaneDlgUi m_ui;
    CDialogSeams m_seams;
    CSettingsList m_settingsList;
    CSettingsRecord* m_pSettings = nullptr;
    CAccountList m_accounts;
    CRuleList m_rules;
    CAccount* m_pCurrentAccount = nullptr;
    bool m_bShowAllowed = true;
    bool m_bStartMinimized = false;
    CTrayIcon* m_pTrayIcon = nullptr;
    QMenu* m_pTrayMenu = nullptr;
    QTimer* m_pStartupCheckTimer = nullptr;
    QTimer* m_pMinuteTimer = nullptr;
    QTimer* m_pNewAccountTimer = nullptr;

    // The manual session: its mailbox (reading the session's flag of the
    // scheduler's cancellation).
    CMailbox m_mailbox;
    bool m_bSessionListing = false;
    // The list as the session's listing fills it, and as checks fill it.
    std::unique_ptr<CWindowMessageList> m_pSessionList;
    std::unique_ptr<CWindowMessageList> m_pCheckList;

    CWorkerPool m_pool;
    // Tells when the work queued on m_pool has ended.
    CWorkTracker m_work{m_pool, this, [this] { RefreshControls(); }};
    std::unique_ptr<CCheckScheduler> m_pScheduler;
    // What the controls were last refreshed with.
    bool m_bAccountControlsEnabled = false;
    int m_nListedCount = -1;
    bool m_bShutDown = false;
};
