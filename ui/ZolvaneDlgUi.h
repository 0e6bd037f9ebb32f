#pragma once

class CAccountBox;
class CAccountInfoBox;
class CBitmapButton;
class CLogEdit;
class CSortListCtrl;
class QAction;
class QGroupBox;
class QFrame;
class QLabel;
class QMainWindow;
class QMenu;

// The controls and menus of the main window, built in code; each control
// has an object name and a help id (its control identifier).
struct CZolvaneDlgUi
{
    // Which commands have their dialogs (the others are not offered).
    struct Offers
    {
        bool m_bAccountDialog = false;
        bool m_bAbout = false;
    };

    // Sizes of the message list's columns, in pixels.
    static constexpr int kFromWidth = 185;
    static constexpr int kSubjectWidth = 70;
    static constexpr int kToWidth = 120;
    static constexpr int kDateWidth = 120;
    static constexpr int kSizeWidth = 65;
    // Room around a cell's text, and the arrow of a sorted column.
    static constexpr int kCellMargins = 30;
    // Rows the message list shows however small the window.
    static constexpr int kMinimumListLines = 5;
    // The status bar's second pane.
    static constexpr int kSparePaneWidth = 50;
    // Lines of text the log pane shows; at the smallest window sizes it
    // gives way to the message list down to its fewest.
    static constexpr int kLogLines = 5;
    static constexpr int kFewestLogLines = 2;

    void Setup(QMainWindow* window, const Offers& offers);

    // Command bar (1020).
    QFrame* m_pCommandBar = nullptr;
    CBitmapButton* m_pNewAccount = nullptr;
    CBitmapButton* m_pEditAccount = nullptr;
    CBitmapButton* m_pDeleteAccount = nullptr;
    CAccountBox* m_pAccountBox = nullptr;
    CBitmapButton* m_pCheckAccount = nullptr;
    CBitmapButton* m_pCheckAll = nullptr;
    CBitmapButton* m_pCancelCheck = nullptr;
    CBitmapButton* m_pViewLog = nullptr;
    CBitmapButton* m_pPreferences = nullptr;
    CBitmapButton* m_pHelp = nullptr;
    QMenu* m_pHelpPopup = nullptr;
    QAction* m_pPopupHelpContents = nullptr;
    QAction* m_pPopupAbout = nullptr;
    // "POP3 Server Information" (1018).
    CAccountInfoBox* m_pAccountInfo = nullptr;
    // "Messages" (1019).
    QGroupBox* m_pMessagesGroup = nullptr;
    CBitmapButton* m_pSelectAll = nullptr;
    CBitmapButton* m_pUnselectAll = nullptr;
    CBitmapButton* m_pDeleteSelected = nullptr;
    CBitmapButton* m_pConnect = nullptr;
    CSortListCtrl* m_pMessageList = nullptr;
    // The session log pane (1012).
    CLogEdit* m_pLogEdit = nullptr;
    // Status bar panes.
    QLabel* m_pStatusPane = nullptr;
    QLabel* m_pSparePane = nullptr;

    // Menu bar (168).
    QAction* m_pPreferencesAction = nullptr;
    QAction* m_pExitAction = nullptr;
    QAction* m_pNewAccountAction = nullptr;
    QAction* m_pEditAccountAction = nullptr;
    QAction* m_pDeleteAccountAction = nullptr;
    QAction* m_pSelectAllAction = nullptr;
    QAction* m_pUnselectAllAction = nullptr;
    QAction* m_pCheckAccountAction = nullptr;
    QAction* m_pCheckAllAction = nullptr;
    QAction* m_pStopCheckAction = nullptr;
    QAction* m_pManualConnectAction = nullptr;
    QAction* m_pDeleteMessagesAction = nullptr;
    QAction* m_pViewLogsAction = nullptr;
    QAction* m_pHelpContentsAction = nullptr;
    QAction* m_pAboutAction = nullptr;

private:
    void SetupCommandBar(QMainWindow* window, const Offers& offers);
    void SetupMessages(QMainWindow* window);
    void SetupMenus(QMainWindow* window, const Offers& offers);
    void SetupStatusBar(QMainWindow* window);
};
