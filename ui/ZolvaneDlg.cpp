/*
 * Builds and tears down the main window. The constructor hands everything to OnInitDialog, which
 * lays out the controls, creates the worker pool, the two message-list views and the check
 * scheduler, and sets up the tray. It then loads settings, accounts and rules, decides how
 * start-up shows the window, rotates the log, and wires the commands and starts the timers last.
 * Shutdown, reached from the destructor, reverses this: timers stop, the scheduler's cancellation
 * is requested and the pool stops before settings and accounts are saved and freed. QueueWork and
 * RefreshControls keep the controls in step with the work tracker's batches.
 */
#include "ui/ZolvaneDlg.h"

#include "storage/Databases.h"
#include "storage/LogFile.h"
#include "storage/RecordFile.h"
#include "ui/AccountBox.h"
#include "ui/LogEdit.h"
#include "ui/MessageBox.h"
#include "ui/ProgramResources.h"
#include "ui/SortListCtrl.h"
#include "ui/TextConversion.h"
#include "ui/TrayIcon.h"
#include "ui/widgets/BitmapButton.h"

#include <QMenu>
#include <QShortcut>
#include <QToolButton>

#include <algorithm>

namespace {

// The starting size; the minimum applied in OnInitDialog is at least 580 by 300 and may be larger
// when the controls need more.
constexpr int kInitialWidth = 760;
constexpr int kInitialHeight = 560;

QIcon ProgramIcon()
{
    // Resources are loaded before any ":/icon" path is read, so the files below can be found.
    LoadProgramResources();
    QIcon icon;
    // Each size registers its own file; for example, 32 adds ":/icon/128-32.png" at 32 by 32.
    for (const int size : {16, 32, 64})
        icon.addFile(QStringLiteral(":/icon/128-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace

// The seams are moved in before OnInitDialog runs, because set-up reads them to decide which
// dialogs and actions to offer.
CZolvaneDlg::CZolvaneDlg(const QStringList& arguments, CDialogSeams seams, QWidget* parent)
    : QMainWindow(parent), m_seams(std::move(seams))
{
    OnInitDialog(arguments);
}

CZolvaneDlg::~CZolvaneDlg()
{
    // Shutdown sets m_bShutDown on its first run, so saving and freeing happen at most once.
    Shutdown();
}

void CZolvaneDlg::OnInitDialog(const QStringList& arguments)
{
    setObjectName(QStringLiteral("zolvaneWindow"));
    setWindowTitle(QStringLiteral("Zolvane"));
    setWindowIcon(ProgramIcon());
    resize(kInitialWidth, kInitialHeight);

    CZolvaneDlgUi::Offers offers;
    // A seam that holds no callable leaves its menu entries and buttons out; ConnectCommands
    // therefore tests those actions for null.
    offers.m_bAccountDialog = static_cast<bool>(m_seams.m_runAccountDialog);
    offers.m_bAbout = static_cast<bool>(m_seams.m_runAboutDialog);
    m_ui.Setup(this, offers);
    // Never smaller than the controls need (with the platform's fonts the
    // design's minimum can be too small for them).
    const QSize needed = minimumSizeHint();
    setMinimumSize(std::max(kMinimumWidth, needed.width()), std::max(kMinimumHeight, needed.height()));

    // The pool is created with a count of 1.
    m_pool.Create(1);
    // Both views drive the same list widget: one for the manual session's listing, one for what
    // checks write.
    m_pSessionList = std::make_unique<CWindowMessageList>(*m_ui.m_pMessageList);
    // A check never refills the list while the rows belong to a connected
    // manual session: Delete Selected would send its indexes to that server.
    m_pCheckList =
        std::make_unique<CWindowMessageList>(*m_ui.m_pMessageList, [this] { return m_mailbox.IsConnected(); });
    // The scheduler must exist before LoadDatabases, whose RebuildAccountBox reaches
    // OnAccountSelChange and calls m_pScheduler->SetCurrentAccount.
    m_pScheduler = std::make_unique<CCheckScheduler>(m_pool, *this, m_accounts, m_pCheckList.get());
    m_pScheduler->SetManualSession(&m_mailbox);
    SetupTray();

    LoadDatabases();

    // A count of -1 makes the message controls start as if nothing were listed.
    UpdateMessageControls(-1);
    UpdateAccountControls(!m_accounts.empty());

    // "/tray" anywhere in the arguments (the program's own path is no
    // argument: a folder named "tray" does not count). Without a
    // notification area to come back from, the window starts minimised
    // instead of hidden.
    const bool tray = arguments.mid(1).join(QLatin1Char(' ')).contains(QLatin1String(kTraySwitch));
    // The outcomes are: tray with a notification area gives hidden and shows blocked until the
    // tray menu first closes; tray without one gives shows allowed and a minimised start; no tray
    // gives a normal start.
    m_bShowAllowed = !(tray && CTrayIcon::IsAvailable());
    m_bStartMinimized = tray && !CTrayIcon::IsAvailable();

    // The log file is rotated once per start against kLogRotationLimitKB, using the current time.
    RotateLogFile(GetLogPath(), kLogRotationLimitKB, CDateTime::Now());
    m_ui.m_pLogEdit->SetLogNumber(0);
    m_ui.m_pLogEdit->SetContextMenuId(CLogEdit::kLogMenu);

    ConnectCommands();
    // StartTimers comes after LoadDatabases because it reads m_pSettings->m_dwPreferences and
    // m_accounts.
    StartTimers();
}

void CZolvaneDlg::SetupTray()
{
    // The icon and menu are children of the window, so Qt deletes them together with it.
    m_pTrayIcon = new CTrayIcon(this);
    m_pTrayMenu = new QMenu(this);
    m_pTrayMenu->setObjectName(QStringLiteral("trayMenu"));
    QAction* show = m_pTrayMenu->addAction(QStringLiteral("Show Zolvane"), this, &CZolvaneDlg::OnShowWindow);
    show->setObjectName(QStringLiteral("showZolvaneAction"));
    m_pTrayMenu->setDefaultAction(show);
    m_pTrayMenu->addSeparator();
    QAction* exit = m_pTrayMenu->addAction(QStringLiteral("Exit"), this, &CZolvaneDlg::OnExit);
    exit->setObjectName(QStringLiteral("trayExitAction"));
    // Once the menu has closed, any request may show the window.
    connect(m_pTrayMenu, &QMenu::aboutToHide, this, [this] { m_bShowAllowed = true; });
    m_pTrayIcon->SetMenu(m_pTrayMenu);
    // Clicks on the icon arrive as Notify with their activation reason.
    connect(m_pTrayIcon, &CTrayIcon::Notify, this, &CZolvaneDlg::OnTrayNotify);
    m_pTrayIcon->SetIcon(windowIcon());
    m_pTrayIcon->SetTip(QString::fromLatin1(kTrayTip));
    m_pTrayIcon->Show();
}

void CZolvaneDlg::LoadDatabases()
{
    std::string error;
    // A failed load only warns; start-up goes on with whatever was read, so the window still
    // opens.
    if (!LoadSettings(m_settingsList, error))
        CMessageBox::Show(this, ToQString(error), QMessageBox::Warning);
    // When no settings record was read, a zeroed one is added. This guarantees that m_pSettings is
    // not null afterwards, which StartTimers and Shutdown rely on.
    if (m_settingsList.empty()) {
        auto first = std::make_unique<CSettingsRecord>();
        std::memset(first.get(), 0, sizeof(CSettingsRecord));
        m_settingsList.push_back(std::move(first));
    }
    m_pSettings = m_settingsList.front().get();

    // The list is cleared first, so it holds only what this load returns.
    m_accounts.clear();
    if (!TransferAccounts(m_accounts, DB_LOAD, error))
        CMessageBox::Show(this, ToQString(error), QMessageBox::Warning);
    // The box is rebuilt before the rules load, and it selects the account saved in the settings;
    // this also sets the current account.
    RebuildAccountBox(m_pSettings->m_nLastAccountId);
    if (!TransferRules(m_rules, DB_LOAD, error))
        CMessageBox::Show(this, ToQString(error), QMessageBox::Warning);
}

void CZolvaneDlg::StartTimers()
{
    m_pMinuteTimer = new QTimer(this);
    m_pMinuteTimer->setObjectName(QStringLiteral("minuteTimer"));
    // The timer repeats every 60,000 ms.
    m_pMinuteTimer->setInterval(kMinuteMs);
    connect(m_pMinuteTimer, &QTimer::timeout, this, &CZolvaneDlg::OnMinuteTimer);
    m_pMinuteTimer->start();

    m_pStartupCheckTimer = new QTimer(this);
    m_pStartupCheckTimer->setObjectName(QStringLiteral("startupCheckTimer"));
    m_pStartupCheckTimer->setSingleShot(true);
    m_pStartupCheckTimer->setInterval(kStartupCheckDelayMs);
    connect(m_pStartupCheckTimer, &QTimer::timeout, this, &CZolvaneDlg::OnStartupCheckTimer);
    // The check runs once, 3 s after start, and only when the preferences carry
    // PREF_CHECK_ON_STARTUP.
    if ((m_pSettings->m_dwPreferences & PREF_CHECK_ON_STARTUP) != 0)
        m_pStartupCheckTimer->start();

    m_pNewAccountTimer = new QTimer(this);
    m_pNewAccountTimer->setObjectName(QStringLiteral("newAccountTimer"));
    m_pNewAccountTimer->setSingleShot(true);
    m_pNewAccountTimer->setInterval(kNewAccountDelayMs);
    connect(m_pNewAccountTimer, &QTimer::timeout, this, &CZolvaneDlg::OnNewAccountTimer);
    // With no account and an account dialog available, New Account opens once, 500 ms after start.
    if (m_accounts.empty() && m_seams.m_runAccountDialog)
        m_pNewAccountTimer->start();
}

void CZolvaneDlg::ConnectCommands()
{
    const CZolvaneDlgUi& ui = m_ui;
    connect(ui.m_pNewAccount, &QToolButton::clicked, this, &CZolvaneDlg::OnNewAccount);
    connect(ui.m_pEditAccount, &QToolButton::clicked, this, &CZolvaneDlg::OnEditAccount);
    connect(ui.m_pDeleteAccount, &QToolButton::clicked, this, &CZolvaneDlg::OnDeleteAccount);
    connect(ui.m_pAccountBox, &QComboBox::currentIndexChanged, this, &CZolvaneDlg::OnAccountSelChange);
    connect(ui.m_pCheckAccount, &QToolButton::clicked, this, &CZolvaneDlg::OnCheckSelectedAccount);
    connect(ui.m_pCheckAll, &QToolButton::clicked, this, &CZolvaneDlg::OnCheckAllAccounts);
    connect(ui.m_pCancelCheck, &QToolButton::clicked, this, &CZolvaneDlg::OnCancelCheck);
    connect(ui.m_pViewLog, &QToolButton::clicked, this, &CZolvaneDlg::OnViewLog);
    connect(ui.m_pPreferences, &QToolButton::clicked, this, &CZolvaneDlg::OnPreferences);
    connect(ui.m_pSelectAll, &QToolButton::clicked, this, &CZolvaneDlg::OnSelectAllMessages);
    connect(ui.m_pUnselectAll, &QToolButton::clicked, this, &CZolvaneDlg::OnUnselectAllMessages);
    connect(ui.m_pDeleteSelected, &QToolButton::clicked, this, &CZolvaneDlg::DeleteCheckedMessages);
    connect(ui.m_pConnect, &QToolButton::clicked, this, &CZolvaneDlg::OnConnect);
    connect(ui.m_pPopupHelpContents, &QAction::triggered, this, &CZolvaneDlg::OnHelpContents);
    // About and the account-dialog actions exist only when their seams were offered, hence the
    // null tests.
    if (ui.m_pPopupAbout != nullptr)
        connect(ui.m_pPopupAbout, &QAction::triggered, this, &CZolvaneDlg::OnAbout);

    connect(ui.m_pPreferencesAction, &QAction::triggered, this, &CZolvaneDlg::OnPreferences);
    connect(ui.m_pExitAction, &QAction::triggered, this, &CZolvaneDlg::OnExit);
    if (ui.m_pNewAccountAction != nullptr)
        connect(ui.m_pNewAccountAction, &QAction::triggered, this, &CZolvaneDlg::OnNewAccount);
    if (ui.m_pEditAccountAction != nullptr)
        connect(ui.m_pEditAccountAction, &QAction::triggered, this, &CZolvaneDlg::OnEditAccount);
    connect(ui.m_pDeleteAccountAction, &QAction::triggered, this, &CZolvaneDlg::OnDeleteAccount);
    connect(ui.m_pSelectAllAction, &QAction::triggered, this, &CZolvaneDlg::OnSelectAllMessages);
    connect(ui.m_pUnselectAllAction, &QAction::triggered, this, &CZolvaneDlg::OnUnselectAllMessages);
    connect(ui.m_pCheckAccountAction, &QAction::triggered, this, &CZolvaneDlg::OnCheckSelectedAccount);
    connect(ui.m_pCheckAllAction, &QAction::triggered, this, &CZolvaneDlg::OnCheckAllAccounts);
    connect(ui.m_pStopCheckAction, &QAction::triggered, this, &CZolvaneDlg::OnCancelCheck);
    connect(ui.m_pManualConnectAction, &QAction::triggered, this, &CZolvaneDlg::OnConnect);
    connect(ui.m_pDeleteMessagesAction, &QAction::triggered, this, &CZolvaneDlg::DeleteCheckedMessages);
    connect(ui.m_pViewLogsAction, &QAction::triggered, this, &CZolvaneDlg::OnViewLog);
    connect(ui.m_pHelpContentsAction, &QAction::triggered, this, &CZolvaneDlg::OnHelpContents);
    if (ui.m_pAboutAction != nullptr)
        connect(ui.m_pAboutAction, &QAction::triggered, this, &CZolvaneDlg::OnAbout);

    connect(ui.m_pMessageList, &CSortListCtrl::RightClicked, this, &CZolvaneDlg::OnMessageListRightClick);
    // A double-click opens the details of the first selected row.
    connect(ui.m_pMessageList, &QTreeWidget::itemDoubleClicked, this, [this] { OnMessageProperties(); });

    // F1: the help of the control that has the focus.
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [this] {
        // The search walks up from the focused widget to the first ancestor with a "helpId"
        // property. For example, a field without one inside a group box with helpId 5 shows
        // context 5; if none is found, Help Contents is shown.
        for (QWidget* widget = focusWidget(); widget != nullptr; widget = widget->parentWidget()) {
            const QVariant id = widget->property("helpId");
            if (id.isValid()) {
                ShowHelp(id.toInt());
                return;
            }
        }
        ShowHelp(kHelpContents);
    });
}

void CZolvaneDlg::Shutdown()
{
    if (m_bShutDown)
        return;
    m_bShutDown = true;
    // The timers stop first so that nothing queues new work, then cancellation asks queued and
    // running work to end.
    m_pStartupCheckTimer->stop();
    m_pMinuteTimer->stop();
    m_pNewAccountTimer->stop();
    m_pScheduler->Cancellation().Request();

    // The records the worker may use are freed only once it has ended;
    // what waited for it (an account edit) is done then.
    m_work.StopPool();

    const auto selected = m_ui.m_pAccountBox->CurrentAccountId();
    // The selected account's number is stored so the next start reselects it; with none selected,
    // 0xFFFFFFFFu is stored.
    m_pSettings->m_nLastAccountId = selected ? *selected : 0xFFFFFFFFu;
    std::string error;
    if (!SaveSettings(m_settingsList, error))
        CMessageBox::Show(this, ToQString(error), QMessageBox::Warning);
    // The records are freed right after saving, and the pointer is cleared so nothing reads the
    // freed record.
    m_pSettings = nullptr;
    m_settingsList.clear();
    m_mailbox.Disconnect();
    SaveAccounts();
    m_pCurrentAccount = nullptr;
    // The scheduler drops its account pointer before the accounts it points into are cleared.
    m_pScheduler->SetCurrentAccount(nullptr);
    m_accounts.clear();
    m_rules.clear();
    m_pTrayIcon->Hide();
}

void CZolvaneDlg::QueueWork(const std::function<void()>& submit, bool sessionListing)
{
    // The tracker runs ended when this batch has finished, which clears the listing flag of a
    // session listing.
    const auto ended = [this, sessionListing] {
        if (sessionListing)
            m_bSessionListing = false;
    };
    // When the tracker refuses the batch, nothing changes, so m_bSessionListing can never be left
    // true without a batch that will clear it.
    if (!m_work.Queue(submit, ended))
        return;
    if (sessionListing)
        m_bSessionListing = true;
    // The controls are redrawn with their last values so they reflect the new busy state.
    RefreshControls();
}

void CZolvaneDlg::RefreshControls()
{
    // This replays the last arguments; before any update they are false and -1.
    UpdateAccountControls(m_bAccountControlsEnabled);
    UpdateMessageControls(m_nListedCount);
}
