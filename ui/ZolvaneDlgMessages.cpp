// The main window's work on the message list: checking rows, deleting the
// checked messages on the server, the context menu and its commands.
#include "ui/ZolvaneDlg.h"

#include "filter/PatternMatch.h"
#include "filter/RuleEvaluation.h"
#include "mail/ReadableMessage.h"
#include "platform/ShowableText.h"
#include "ui/DialogText.h"
#include "ui/MessageBox.h"
#include "ui/MessageColumns.h"
#include "ui/MessageDetailsDlg.h"
#include "ui/SortListCtrl.h"
#include "ui/TextConversion.h"

#include <QMenu>

#include <cstring>

namespace {

// Short names for the column numbers used below.
constexpr int kFrom = CMessageColumns::kFrom;
constexpr int kSubject = CMessageColumns::kSubject;
constexpr int kTo = CMessageColumns::kTo;
constexpr int kDate = CMessageColumns::kDate;
constexpr int kSize = CMessageColumns::kSize;

bool Enabled(std::uint32_t flags)
{
    // A condition counts only when its flags carry COND_ENABLED.
    return (flags & COND_ENABLED) != 0;
}

// Whether a row's From, Subject or To meets a text condition as the checks
// judge the field: on either view, the field as it came (the cell's source)
// or as a reader sees it (the cell's text).
bool CellMatches(const CSortListCtrl& list, int row, int column, int op, std::uint32_t flags, std::string value)
{
    // Both the cell's source and its display text go to MatchTextViews, which decides with op and
    // flags.
    return MatchTextViews(list.CellSource(row, column), ToStdString(list.CellText(row, column)), op, flags,
                          std::move(value));
}

// What the user is told when Delete Selected Messages did not do all it
// was asked to.
constexpr const char* kSessionBroken =
    "The connection to the server broke off, so this session's deletions were not made.\n%1";
// %1 takes the count of refused deletions and %2 the first refusing reply.
constexpr const char* kDeletionsRefused = "The server refused to delete %1 message(s).\n%2";

} // namespace

int CZolvaneDlg::FirstSelectedRow() const
{
    return m_ui.m_pMessageList->FirstSelectedRow();
}

void CZolvaneDlg::OnSelectAllMessages()
{
    // Every row is checked, even during a listing; deletion itself is refused then.
    CSortListCtrl* list = m_ui.m_pMessageList;
    for (int row = 0; row < list->RowCount(); ++row)
        list->SetChecked(row, true);
}

void CZolvaneDlg::OnUnselectAllMessages()
{
    CSortListCtrl* list = m_ui.m_pMessageList;
    for (int row = 0; row < list->RowCount(); ++row)
        list->SetChecked(row, false);
}

void CZolvaneDlg::OnSelectMessage()
{
    const int row = FirstSelectedRow();
    if (row >= 0)
        m_ui.m_pMessageList->SetChecked(row, true);
}

void CZolvaneDlg::OnUnselectMessage()
{
    const int row = FirstSelectedRow();
    if (row >= 0)
        m_ui.m_pMessageList->SetChecked(row, false);
}

void CZolvaneDlg::DeleteCheckedMessages()
{
    CSortListCtrl* list = m_ui.m_pMessageList;
    // Only the rows of the session's own completed listing name messages of
    // its server.
    if (!m_mailbox.IsConnected() || m_bSessionListing) {
        // Without a finished listing of a connected session, nothing is deleted and only the
        // controls are refreshed with the row count.
        UpdateMessageControls(list->RowCount());
        return;
    }
    // Redraws stay off while rows are removed one by one and come back before any message box.
    list->setUpdatesEnabled(false);
    std::vector<std::uint32_t> indexes;
    int count = m_mailbox.GetMessageCount();
    int sizeKB = m_mailbox.GetMailboxSize();
    // Rows are walked from last to first, so removing one never shifts a row still to be visited.
    // For example, with rows 1 and 3 checked, row 3's data is taken first.
    for (int row = list->RowCount() - 1; row >= 0; --row) {
        if (!list->IsChecked(row))
            continue;
        // Row data is the message's index on the server, so the list's sort order does not matter.
        indexes.push_back(list->RowData(row));
        // The totals shrink per row: 10 messages of 900 KB, after deleting rows of 40 and 60 KB,
        // leave 8 messages and 800 KB.
        --count;
        sizeKB -= CMessageColumns::SizeKB(*list, row);
        list->DeleteRow(row);
    }
    m_mailbox.SetTotals(count, sizeKB);
    // A cancel of earlier work must not cut these deletions short: the rows
    // are gone already.
    m_pScheduler->Cancellation().RearmSession();
    const CDeletionReport report = m_mailbox.DeleteMessages(indexes);
    // The account's statistics take the same figures, and the info pane shows them.
    if (m_pCurrentAccount != nullptr) {
        m_pCurrentAccount->m_nMessageCount = static_cast<std::uint32_t>(count);
        m_pCurrentAccount->m_nMailboxSizeKB = static_cast<std::uint32_t>(sizeKB);
        ShowAccountInfo();
    }
    list->setUpdatesEnabled(true);
    // The user hears about undone deletions only after the list is redrawn.
    TellUndoneDeletions(report);
}

void CZolvaneDlg::TellUndoneDeletions(const CDeletionReport& report)
{
    // A broken session takes no QUIT: none of its deletions is carried out,
    // and what the list shows is no longer so. Connecting again shows what
    // the server holds.
    if (m_mailbox.HasFailed()) {
        // The mailbox's error is cut to kReplyTextLimit for the warning, and the broken session is
        // then disconnected.
        const QString reason = ToQString(ShowableText(m_mailbox.GetError(), kReplyTextLimit));
        CMessageBox::Show(this, QString::fromLatin1(kSessionBroken).arg(reason), QMessageBox::Warning);
        Disconnect();
        return;
    }
    if (report.m_refused.empty())
        return;
    // Only the first refusal's reply is shown, along with the total: 3 refusals give "refused to
    // delete 3 message(s)" and one reply.
    const QString reply = ToQString(ShowableText(report.m_refused.front().second, kReplyTextLimit));
    CMessageBox::Show(this, QString::fromLatin1(kDeletionsRefused).arg(report.m_refused.size()).arg(reply),
                      QMessageBox::Warning);
}

QMenu* CZolvaneDlg::CreateMessageMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("messageMenu"));
    // Collapsible separators avoid a doubled line when the middle block has no entries.
    menu->setSeparatorsCollapsible(true);
    menu->addAction(QStringLiteral("Select"), this, &CZolvaneDlg::OnSelectMessage)
        ->setObjectName(QStringLiteral("selectMessageAction"));
    menu->addAction(QStringLiteral("Unselect"), this, &CZolvaneDlg::OnUnselectMessage)
        ->setObjectName(QStringLiteral("unselectMessageAction"));
    // Group Select and Add Message Rule need the m_addRule seam, and the list entries need
    // m_runNewAddressDialog.
    if (m_seams.m_addRule) {
        menu->addAction(QStringLiteral("Group Select"), this, [this] { SelectByCriteria(false); })
            ->setObjectName(QStringLiteral("groupSelectAction"));
    }
    menu->addSeparator();
    if (m_seams.m_runNewAddressDialog) {
        menu->addAction(QStringLiteral("Add to White list"), this, &CZolvaneDlg::OnAddToWhiteList)
            ->setObjectName(QStringLiteral("addToWhiteListAction"));
        menu->addAction(QStringLiteral("Add to Black list"), this, &CZolvaneDlg::OnAddToBlackList)
            ->setObjectName(QStringLiteral("addToBlackListAction"));
    }
    if (m_seams.m_addRule) {
        menu->addAction(QStringLiteral("Add Message Rule"), this, [this] { SelectByCriteria(true); })
            ->setObjectName(QStringLiteral("addMessageRuleAction"));
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("Properties"), this, &CZolvaneDlg::OnMessageProperties)
        ->setObjectName(QStringLiteral("propertiesAction"));
    return menu;
}

void CZolvaneDlg::OnMessageListRightClick(const QPoint& globalPosition)
{
    // Every command on the menu works on the first selected row, so without one no menu opens.
    if (FirstSelectedRow() < 0)
        return;
    QMenu* menu = CreateMessageMenu();
    // A new menu is built on each right-click, and it deletes itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

void CZolvaneDlg::OnMessageProperties()
{
    const int row = FirstSelectedRow();
    if (row < 0)
        return;
    const CSortListCtrl* list = m_ui.m_pMessageList;
    const CMessageDetailsDlg::Cells cells{list->CellText(row, kFrom), list->CellText(row, kSubject),
                                          list->CellText(row, kTo), list->CellText(row, kDate),
                                          list->CellText(row, kSize)};
    QString text;
    // The mailbox is asked only once its listing has ended with it.
    if (m_mailbox.IsConnected() && !m_bSessionListing) {
        // The row's data is the server index; the body fetch gets the row's size and is limited to
        // 10 KB.
        const int index = static_cast<int>(list->RowData(row));
        const std::string header = m_mailbox.GetHeaderText(index);
        const std::string body = m_mailbox.GetBodyText(index, CMessageColumns::SizeKB(*list, row), kDetailsBodyLimitKB);
        text = ToQString(CReadableMessage::Text(header, body));
    }
    // Without a connected, finished session, the text stays empty and the dialog shows only the
    // cells.
    CMessageDetailsDlg dialog(cells, text, this);
    dialog.exec();
}

void CZolvaneDlg::OnAddToWhiteList()
{
    AddToList('W');
}

void CZolvaneDlg::OnAddToBlackList()
{
    AddToList('B');
}

void CZolvaneDlg::AddToList(char kind)
{
    const int row = FirstSelectedRow();
    // A selected row, a current account and the dialog seam are all needed; the row's From text
    // goes along with 'W' or 'B'.
    if (row < 0 || m_pCurrentAccount == nullptr || !m_seams.m_runNewAddressDialog)
        return;
    m_seams.m_runNewAddressDialog(this, kind, m_pCurrentAccount->m_nAccountId,
                                  m_ui.m_pMessageList->CellText(row, kFrom));
}

void CZolvaneDlg::SelectByCriteria(bool addRule)
{
    const int row = FirstSelectedRow();
    if (row < 0 || !m_seams.m_addRule)
        return;
    // The account comes from the box, not from m_pCurrentAccount.
    CAccount* account = SelectedAccount();
    if (account == nullptr)
        return;
    const CSortListCtrl* list = m_ui.m_pMessageList;
    CMessageRule criteria;
    // The criteria are zeroed, so every flag and number not filled below starts at zero.
    std::memset(&criteria, 0, sizeof criteria);
    // Cut to the 99 bytes the fields hold, never inside a character.
    StoreRecordText(criteria.m_szFrom, list->CellText(row, kFrom));
    StoreRecordText(criteria.m_szTo, list->CellText(row, kTo));
    StoreRecordText(criteria.m_szSubject, list->CellText(row, kSubject));
    // The size is taken in KB, as read from the row's Size cell.
    criteria.m_nSizeKB = CMessageColumns::SizeKB(*list, row);
    // The seam may change criteria and the rules. With addRule, the rules are saved and no rows
    // are checked.
    m_seams.m_addRule(this, *account, m_rules, criteria, addRule);
    if (addRule) {
        SaveRules();
        return;
    }
    const bool anyCondition = Enabled(criteria.m_dwFromFlags) || Enabled(criteria.m_dwToFlags) ||
                              Enabled(criteria.m_dwSubjectFlags) || Enabled(criteria.m_dwBodyFlags) ||
                              Enabled(criteria.m_dwSizeFlags) || Enabled(criteria.m_dwDateFlags);
    // Group Select goes on only when the returned criteria are active and at least one condition
    // is enabled.
    if ((criteria.m_dwRuleFlags & RULE_ACTIVE) == 0 || !anyCondition)
        return;
    int matches = 0;
    // Matching rows are checked and the rest are left as they were, so earlier checks stay.
    for (int candidate = 0; candidate < list->RowCount(); ++candidate) {
        if (!MatchesCriteria(candidate, criteria))
            continue;
        m_ui.m_pMessageList->SetChecked(candidate, true);
        ++matches;
    }
    // For example, 4 matches give "Selected 4 messages that met the criteria".
    SetStatusText(matches > 0 ? QString::fromLatin1(kGroupSelected).arg(matches)
                              : QString::fromLatin1(kGroupNoneSelected));
}

bool CZolvaneDlg::MatchesCriteria(int row, const CMessageRule& criteria) const
{
    const CSortListCtrl* list = m_ui.m_pMessageList;
    // A row matches when every enabled condition holds; the first failure returns false, and with
    // no condition enabled every row matches.
    if (Enabled(criteria.m_dwFromFlags) && !CellMatches(*list, row, kFrom, criteria.m_nFromOp, criteria.m_dwFromFlags,
                                                        CRecordText::Read(criteria.m_szFrom)))
        return false;
    if (Enabled(criteria.m_dwToFlags) &&
        !CellMatches(*list, row, kTo, criteria.m_nToOp, criteria.m_dwToFlags, CRecordText::Read(criteria.m_szTo)))
        return false;
    if (Enabled(criteria.m_dwSubjectFlags) &&
        !CellMatches(*list, row, kSubject, criteria.m_nSubjectOp, criteria.m_dwSubjectFlags,
                     CRecordText::Read(criteria.m_szSubject)))
        return false;
    // The row's size in KB is compared by m_nSizeOp against m_nSizeKB.
    if (Enabled(criteria.m_dwSizeFlags) &&
        !CompareSize(CMessageColumns::SizeKB(*list, row), criteria.m_nSizeOp, criteria.m_nSizeKB))
        return false;
    // The row's date is compared by m_nDateOp against the m_nDays value.
    if (Enabled(criteria.m_dwDateFlags) &&
        !CompareDate(CMessageColumns::Date(*list, row), criteria.m_nDateOp, criteria.m_nDays))
        return false;
    return true;
}
