/*
 * Builds the main window's controls, menus and status bar in code, with no form file. Setup
 * creates the central widget and its vertical layout first, then the command bar, the server
 * information box, the message group and the log pane, stacks them top to bottom, and adds the
 * menus and status bar last. Each control gets an object name and a help id in the "helpId"
 * property. Offers decides what is offered: without the account dialog the New and Edit buttons
 * exist but are hidden and their menu actions are never made; without About its actions are never
 * made, so those pointers stay null.
 */
#include "ui/ZolvaneDlgUi.h"

#include "res/StringTable.h"
#include "ui/AccountBox.h"
#include "ui/AccountInfoBox.h"
#include "ui/LogEdit.h"
#include "ui/MessageColumns.h"
#include "ui/SortListCtrl.h"
#include "ui/widgets/BitmapButton.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Dynamic property that holds each control's help id, set on the buttons, the account box, the
// information box, the message list and the log pane.
constexpr const char* kHelpIdProperty = "helpId";

// Bitmaps and control identifiers of the window.
enum : int {
    IDB_NEW_ACCOUNT = 129,
    IDB_EDIT_ACCOUNT = 130,
    IDB_DELETE_ACCOUNT = 131,
    IDB_CHECK_ACCOUNT = 132,
    IDB_CHECK_ALL = 133,
    IDB_HELP = 135,
    IDB_SELECT_ALL = 138,
    IDB_UNSELECT_ALL = 139,
    IDB_DELETE_SELECTED = 140,
    IDB_SORT_ASCENDING = 142,
    IDB_SORT_DESCENDING = 143,
    IDB_CONNECT = 145,
    IDB_PREFERENCES = 149,
    IDB_CANCEL_CHECK = 150,
    IDB_VIEW_LOG = 167,
};

// The button is made a child of parent, so Qt's parent ownership deletes it with that widget.
CBitmapButton* MakeButton(QWidget* parent, const char* name, int helpId, int bitmapId, const char* caption)
{
    auto* button = new CBitmapButton(bitmapId, QString::fromLatin1(caption), parent);
    button->setObjectName(QLatin1String(name));
    button->setProperty(kHelpIdProperty, helpId);
    return button;
}

// A menu command, with the bitmap of its button beside it when it has one.
QAction* AddAction(QMenu* menu, const char* name, const char* text, int bitmapId = 0)
{
    // A bitmapId of 0 means no icon; the action is owned by the menu that added it.
    QAction* action = menu->addAction(QString::fromLatin1(text));
    action->setObjectName(QLatin1String(name));
    if (bitmapId != 0)
        action->setIcon(CBitmapButton::LoadBitmap(bitmapId));
    return action;
}

// Sunken vertical line that splits the check commands from the log, preferences and help buttons
// in the command bar.
QFrame* MakeSeparator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

void CZolvaneDlgUi::Setup(QMainWindow* window, const Offers& offers)
{
    // The central widget is set before the setup calls below, because SetupCommandBar and
    // SetupMessages take window->centralWidget() as their parent.
    auto* central = new QWidget(window);
    central->setObjectName(QStringLiteral("centralWidget"));
    window->setCentralWidget(central);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 6, 6, 2);
    layout->setSpacing(4);

    SetupCommandBar(window, offers);
    m_pAccountInfo = new CAccountInfoBox(central);
    m_pAccountInfo->setProperty(kHelpIdProperty, 1018);
    SetupMessages(window);
    m_pLogEdit = new CLogEdit(central);
    m_pLogEdit->setObjectName(QStringLiteral("logEdit"));
    m_pLogEdit->setProperty(kHelpIdProperty, 1012);
    // The log pane keeps its height however the window is sized, but for
    // the smallest sizes, where the message list keeps its rows first.
    const int lineHeight = m_pLogEdit->fontMetrics().lineSpacing();
    // Height the pane needs beyond its text lines: the horizontal scroll bar, both frame edges and
    // 8 pixels. With 16-pixel lines and a 30-pixel allowance, the pane ranges from 16*2+30 = 62 to
    // 16*5+30 = 110 pixels.
    const int logFrame = m_pLogEdit->horizontalScrollBar()->sizeHint().height() + 2 * m_pLogEdit->frameWidth() + 8;
    m_pLogEdit->setMaximumHeight(lineHeight * kLogLines + logFrame);
    m_pLogEdit->setMinimumHeight(lineHeight * kFewestLogLines + logFrame);
    // Maximum keeps the log from growing past its limit, so extra height goes to the message
    // group, which has stretch 1 below.
    m_pLogEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);

    layout->addWidget(m_pCommandBar);
    layout->addWidget(m_pAccountInfo);
    layout->addWidget(m_pMessagesGroup, 1);
    layout->addWidget(m_pLogEdit);

    // Menus come after the controls. Actions that Offers leaves out stay null, and EnableCommand
    // skips a null menu item.
    SetupMenus(window, offers);
    SetupStatusBar(window);
}

void CZolvaneDlgUi::SetupCommandBar(QMainWindow* window, const Offers& offers)
{
    m_pCommandBar = new QFrame(window->centralWidget());
    m_pCommandBar->setObjectName(QStringLiteral("commandBarFrame"));
    m_pCommandBar->setFrameShape(QFrame::StyledPanel);
    m_pCommandBar->setFrameShadow(QFrame::Raised);
    QWidget* bar = m_pCommandBar;
    // Help ids run from 1000 for the command bar's buttons; the account box takes 1004.
    m_pNewAccount = MakeButton(bar, "newAccountButton", 1000, IDB_NEW_ACCOUNT, "New Account");
    m_pEditAccount = MakeButton(bar, "editAccountButton", 1001, IDB_EDIT_ACCOUNT, "Edit Account");
    m_pDeleteAccount = MakeButton(bar, "deleteAccountButton", 1002, IDB_DELETE_ACCOUNT, "Delete Account");
    m_pAccountBox = new CAccountBox(bar);
    m_pAccountBox->setObjectName(QStringLiteral("accountBox"));
    m_pAccountBox->setProperty(kHelpIdProperty, 1004);
    m_pAccountBox->setToolTip(QStringLiteral("Account"));
    m_pCheckAccount = MakeButton(bar, "checkAccountButton", 1005, IDB_CHECK_ACCOUNT, "Check this Account");
    m_pCheckAll = MakeButton(bar, "checkAllButton", 1006, IDB_CHECK_ALL, "Check All Accounts");
    m_pCancelCheck = MakeButton(bar, "cancelCheckButton", 1022, IDB_CANCEL_CHECK, "Cancel Account Check");
    m_pViewLog = MakeButton(bar, "viewLogButton", 1048, IDB_VIEW_LOG, "View log file");
    m_pPreferences = MakeButton(bar, "preferencesButton", 1021, IDB_PREFERENCES, "Preferences");
    m_pHelp = MakeButton(bar, "helpButton", 1013, IDB_HELP, "Help and Support");

    // The Help popup (162).
    m_pHelpPopup = new QMenu(m_pHelp);
    m_pHelpPopup->setObjectName(QStringLiteral("helpPopupMenu"));
    m_pPopupHelpContents = AddAction(m_pHelpPopup, "popupHelpContentsAction", "Help Contents", IDB_HELP);
    // m_pPopupAbout is created only when About is offered and stays null otherwise.
    if (offers.m_bAbout) {
        m_pHelpPopup->addSeparator();
        m_pPopupAbout = AddAction(m_pHelpPopup, "popupAboutAction", "About...");
    }
    m_pHelp->SetDropDownMenu(m_pHelpPopup);

    // Hidden rather than left out, so m_pNewAccount and m_pEditAccount are never null for the code
    // that enables them.
    m_pNewAccount->setVisible(offers.m_bAccountDialog);
    m_pEditAccount->setVisible(offers.m_bAccountDialog);

    auto* row = new QHBoxLayout(m_pCommandBar);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(2);
    row->addWidget(m_pNewAccount);
    row->addWidget(m_pEditAccount);
    row->addWidget(m_pDeleteAccount);
    row->addSpacing(4);
    // The account box is the only stretched item, so it takes whatever width the bar has left.
    row->addWidget(m_pAccountBox, 1);
    row->addSpacing(4);
    row->addWidget(m_pCheckAccount);
    row->addWidget(m_pCheckAll);
    row->addWidget(m_pCancelCheck);
    row->addWidget(MakeSeparator(bar));
    row->addWidget(m_pViewLog);
    row->addWidget(m_pPreferences);
    row->addWidget(m_pHelp);
}

void CZolvaneDlgUi::SetupMessages(QMainWindow* window)
{
    m_pMessagesGroup = new QGroupBox(QStringLiteral("Messages"), window->centralWidget());
    m_pMessagesGroup->setObjectName(QStringLiteral("messagesGroupBox"));
    QWidget* group = m_pMessagesGroup;
    m_pSelectAll = MakeButton(group, "selectAllButton", 1009, IDB_SELECT_ALL, "Select All Messages");
    m_pUnselectAll = MakeButton(group, "unselectAllButton", 1010, IDB_UNSELECT_ALL, "Unselect All Messages");
    m_pDeleteSelected =
        MakeButton(group, "deleteSelectedButton", 1011, IDB_DELETE_SELECTED, "Delete Selected Messages");
    m_pConnect = MakeButton(group, "connectButton", 1047, IDB_CONNECT, "Connect");

    m_pMessageList = new CSortListCtrl(group);
    m_pMessageList->setObjectName(QStringLiteral("messageList"));
    m_pMessageList->setProperty(kHelpIdProperty, 1008);
    // Dates and sizes are never cut: their columns are at least as wide as
    // the texts they show in the list's font.
    const QFontMetrics metrics = m_pMessageList->fontMetrics();
    // Each column takes the larger of its fixed width and its widest text plus 30 pixels of
    // margin. A date measuring 110 pixels gives max(120, 140) = 140; one measuring 80 pixels keeps
    // 120.
    const int dateWidth = std::max(kDateWidth, metrics.horizontalAdvance(CMessageColumns::WidestDate()) + kCellMargins);
    const int sizeWidth = std::max(kSizeWidth, metrics.horizontalAdvance(CMessageColumns::WidestSize()) + kCellMargins);
    // Widths go in column order: From, Subject, To, Date, Size.
    CMessageColumns::AddTo(*m_pMessageList, {kFromWidth, kSubjectWidth, kToWidth, dateWidth, sizeWidth});
    // The subject takes the room the window gives the list.
    m_pMessageList->SetStretchColumn(CMessageColumns::kSubject, kSubjectWidth);
    // The list never shrinks below five rows, measured in its own font.
    m_pMessageList->setMinimumHeight(m_pMessageList->HeightForRows(kMinimumListLines));
    // Descending bitmap first, then ascending.
    m_pMessageList->SetSortBitmaps(IDB_SORT_DESCENDING, IDB_SORT_ASCENDING);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(2);
    buttons->addWidget(m_pSelectAll);
    buttons->addWidget(m_pUnselectAll);
    buttons->addWidget(m_pDeleteSelected);
    buttons->addStretch(1);
    buttons->addWidget(m_pConnect);
    auto* layout = new QVBoxLayout(m_pMessagesGroup);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->setSpacing(4);
    layout->addLayout(buttons);
    layout->addWidget(m_pMessageList, 1);
}

void CZolvaneDlgUi::SetupMenus(QMainWindow* window, const Offers& offers)
{
    QMenuBar* bar = window->menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    m_pPreferencesAction = AddAction(file, "preferencesAction", "Preferences", IDB_PREFERENCES);
    file->addSeparator();
    m_pExitAction = AddAction(file, "exitAction", "E&xit");

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("editMenu"));
    // These two actions exist only with the account dialog; the Delete Account action is always
    // made.
    if (offers.m_bAccountDialog) {
        m_pNewAccountAction = AddAction(edit, "newAccountAction", "Add New Account", IDB_NEW_ACCOUNT);
        m_pEditAccountAction = AddAction(edit, "editAccountAction", "Edit Account", IDB_EDIT_ACCOUNT);
    }
    m_pDeleteAccountAction = AddAction(edit, "deleteAccountAction", "Delete Account", IDB_DELETE_ACCOUNT);
    edit->addSeparator();
    m_pSelectAllAction = AddAction(edit, "selectAllAction", "Select All Messages", IDB_SELECT_ALL);
    m_pUnselectAllAction = AddAction(edit, "unselectAllAction", "Unselect All Messages", IDB_UNSELECT_ALL);

    QMenu* task = bar->addMenu(QStringLiteral("&Task"));
    task->setObjectName(QStringLiteral("taskMenu"));
    m_pCheckAccountAction = AddAction(task, "checkAccountAction", "Check this Account", IDB_CHECK_ACCOUNT);
    m_pCheckAllAction = AddAction(task, "checkAllAction", "Check All Accounts", IDB_CHECK_ALL);
    // Shares enabling with the Cancel Account Check button through UpdateMessageControls.
    m_pStopCheckAction = AddAction(task, "stopCheckAction", "Stop Account Check", IDB_CANCEL_CHECK);
    task->addSeparator();
    m_pManualConnectAction = AddAction(task, "manualConnectAction", "Manual Connect", IDB_CONNECT);
    m_pDeleteMessagesAction = AddAction(task, "deleteMessagesAction", "Delete Messages", IDB_DELETE_SELECTED);
    task->addSeparator();
    m_pViewLogsAction = AddAction(task, "viewLogsAction", "View Logs", IDB_VIEW_LOG);

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    m_pHelpContentsAction = AddAction(help, "helpContentsAction", "Help Contents", IDB_HELP);
    if (offers.m_bAbout)
        m_pAboutAction = AddAction(help, "aboutAction", "About...");
}

void CZolvaneDlgUi::SetupStatusBar(QMainWindow* window)
{
    QStatusBar* status = window->statusBar();
    status->setObjectName(QStringLiteral("statusBar"));
    // The status pane takes stretch 1 and fills the bar. The spare pane is a fixed 50 pixels,
    // added as a permanent widget at the bar's right end.
    m_pStatusPane = new QLabel(QString::fromLatin1(LoadResString(IDS_READY)), status);
    m_pStatusPane->setObjectName(QStringLiteral("statusLabel"));
    m_pSparePane = new QLabel(QString::fromLatin1(LoadResString(IDS_SPARE_PANE)), status);
    m_pSparePane->setObjectName(QStringLiteral("sparePaneLabel"));
    m_pSparePane->setFixedWidth(kSparePaneWidth);
    status->addWidget(m_pStatusPane, 1);
    status->addPermanentWidget(m_pSparePane);
}
