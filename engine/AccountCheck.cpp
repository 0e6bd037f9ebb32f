#include "engine/AccountCheck.h"

#include "engine/LookAheadJudge.h"
#include "engine/MessageListFill.h"
#include "engine/NoteAction.h"
#include "filter/FilterContext.h"
#include "filter/RuleEvaluation.h"
#include "mail/FetchMode.h"
#include "platform/ShowableText.h"
#include "storage/CertificatePin.h"
#include "storage/RecordText.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

namespace {

// What the log says after the deletion lines of a check whose deletions the
// server did not carry out.
constexpr const char* kNotCommitted =
    "Not deleted: the session broke off before QUIT, so the %lu message(s) logged above stay on the server\n";
constexpr const char* kNotConfirmed =
    "Not confirmed: the server did not answer QUIT, so the %lu message(s) logged above may still be on the server\n";

// A mailbox's error as the user sees it: the server's words made showable,
// the program's own texts as they are.
std::string ShownError(const std::string& error)
{
    if (error == CMailbox::kConnectFailed)
        return error;
    return ShowableText(error, kReplyTextLimit);
}

// A message's fields as a log line shows them, after its first words: as a
// reader sees them (decoded, UTF-8).
std::string LogLine(const char* lead, const CMailHeader& header, const std::string& reason)
{
    return lead + ShowableText(header.m_strFromDecoded, kLogFieldLimit) +
           "; \tSUBJECT: " + ShowableText(header.m_strSubjectDecoded, kLogFieldLimit) +
           "; \tTO: " + ShowableText(header.m_strToDecoded, kLogFieldLimit) +
           "; \tDATE: " + header.m_date.Format(kLogTimeFormat) + "; \tSIZE: " + std::to_string(header.m_nSizeKB) +
           " kb" + "; \tRULE: " + reason;
}

// A message is taken off the totals once it is selected; the list leaves
// out its record.
void TakeOff(CMailbox& mailbox, CMailHeader& header)
{
    header.m_nIndex = -1;
    mailbox.SetTotals(mailbox.GetMessageCount() - 1, mailbox.GetMailboxSize() - static_cast<int>(header.m_nSizeKB));
}

// A message that judging selected, with the reason for its log line.
struct Selection
{
    std::uint32_t m_nIndex;
    CMailHeader* m_pHeader;
    std::string m_strReason;
};

std::vector<std::uint32_t> Indexes(const std::vector<Selection>& selections)
{
    std::vector<std::uint32_t> indexes;
    indexes.reserve(selections.size());
    for (const Selection& selection : selections)
        indexes.push_back(selection.m_nIndex);
    return indexes;
}

bool ConnectWithRetry(CMailbox& mailbox, const CJobParams& params)
{
    if (mailbox.Connect())
        return true;
    if (!params.m_bQuiet && params.m_pReceiver != nullptr)
        params.m_pReceiver->ShowMessage(ShownError(mailbox.GetError()));
    return mailbox.Connect();
}

// Judges every message in mailbox order; returns those selected. A dry run
// leaves the records and totals as the server has them.
std::vector<Selection> JudgeMessages(CJobParams& params, CMailbox& mailbox, CFilterContext& context)
{
    std::vector<Selection> selected;
    auto& headers = mailbox.GetHeaders();
    const int total = mailbox.GetMessageCount();
    CLookAheadJudge judge(mailbox, context);
    int position = 0;
    for (auto& header : headers) {
        ++position;
        params.Send(CProgressNote::Make(PN_CHECK_PROGRESS, position, total));
        const int index = header->m_nIndex;
        // The downloaded text lives only while this message is judged.
        const CMessageVerdict verdict = judge.Judge(static_cast<std::size_t>(position - 1), [&mailbox, index] {
            CMessageText text;
            mailbox.FetchMessageText(index, text);
            return text.TakeBody();
        });
        // A body that broke the session off was not read: nothing judged
        // with it counts.
        if (mailbox.HasFailed())
            break;
        if (verdict.m_bDelete) {
            selected.push_back({static_cast<std::uint32_t>(index), header.get(), verdict.m_strReason});
            if (!params.m_bDryRun)
                TakeOff(mailbox, *header);
            params.Send(CProgressNote::Make(PN_LOG_TEXT, position, 0, DeletionLogLine(*header, verdict.m_strReason)));
        }
        if (!params.KeepRunning())
            break;
    }
    return selected;
}

// Logs each deletion the server refused and counts its message as staying.
void RecordRefusals(CJobParams& params, CMailbox& mailbox, const CDeletionReport& report,
                    const std::vector<Selection>& selected)
{
    for (const auto& refusal : report.m_refused) {
        const std::uint32_t index = refusal.first;
        const std::string& reply = refusal.second;
        const auto found = std::find_if(selected.begin(), selected.end(),
                                        [index](const Selection& selection) { return selection.m_nIndex == index; });
        if (found == selected.end())
            continue;
        CMailHeader& header = *found->m_pHeader;
        header.m_nIndex = static_cast<int>(index);
        mailbox.SetTotals(mailbox.GetMessageCount() + 1, mailbox.GetMailboxSize() + static_cast<int>(header.m_nSizeKB));
        params.Send(CProgressNote::Make(PN_LOG_TEXT, 0, 0, RefusalLogLine(header, found->m_strReason, reply)));
    }
}

// Says in the status bar (or on standard error) and in the log that the
// check of the job's account failed, and why.
void ReportFailure(CJobParams& params, const std::string& reason)
{
    if (params.m_pReceiver == nullptr)
        return;
    const std::string title = CRecordText::Read(params.m_pAccount->m_szTitle);
    const std::string text = "Message check for '" + title + "' failed: " + ShownError(reason);
    params.m_pReceiver->ReportFailure(text);
    params.Send(CProgressNote::Make(PN_LOG_TEXT, 0, 0, text + "\n"));
}

// The selected messages whose deletion the server never carried out, said
// in the log after their deletion lines.
void LogUncommitted(CJobParams& params, std::size_t count, const char* format)
{
    if (count == 0)
        return;
    char line[256];
    std::snprintf(line, sizeof line, format, static_cast<unsigned long>(count));
    params.Send(CProgressNote::Make(PN_LOG_TEXT, 0, 0, line));
}

// Ends a check whose listing failed or whose session broke off: nothing
// more is sent, the totals stay as they were, and the deletions it logged
// are said to be undone. A session that a cancel cut short ends as a
// cancelled check does, without a failure.
void EndFailedCheck(CJobParams& params, CMailbox& mailbox, std::size_t logged)
{
    const std::string reason = mailbox.GetError();
    mailbox.Disconnect();
    LogUncommitted(params, params.m_bDryRun ? 0 : logged, kNotCommitted);
    if (params.KeepRunning())
        ReportFailure(params, reason);
}

void CheckConnected(CJobParams& params, CMailbox& mailbox)
{
    CAccount& account = *params.m_pAccount;
    // Headers only: a message is downloaded whole only when judging it reads
    // its body.
    mailbox.FetchAllHeaders(CFetchMode::kHeadersOnly);
    if (mailbox.HasFailed())
        return EndFailedCheck(params, mailbox, 0);
    std::vector<Selection> selected;
    CDeletionReport report;
    if (mailbox.GetMessageCount() != 0) {
        params.Send(CProgressNote::Make(PN_MAILBOX_STATS, mailbox.GetMessageCount(), mailbox.GetMailboxSize()));
        CFilterContext context(account, GetToday(), params.KeepRunningFlag());
        context.LoadLists();
        std::string error;
        if (!context.LoadRules(error) && !params.m_bQuiet && params.m_pReceiver != nullptr)
            params.m_pReceiver->ShowMessage(error);
        selected = JudgeMessages(params, mailbox, context);
        if (mailbox.HasFailed())
            return EndFailedCheck(params, mailbox, selected.size());
        if (!params.m_bDryRun)
            report = mailbox.DeleteMessages(Indexes(selected));
        if (mailbox.HasFailed())
            return EndFailedCheck(params, mailbox, selected.size());
        RecordRefusals(params, mailbox, report, selected);
    }
    FillMessageList(params);
    mailbox.Disconnect();
    account.m_nMessageCount = static_cast<std::uint32_t>(mailbox.GetMessageCount());
    account.m_nMailboxSizeKB = static_cast<std::uint32_t>(mailbox.GetMailboxSize());
    if (!report.m_accepted.empty() && !mailbox.WasQuitConfirmed()) {
        LogUncommitted(params, report.m_accepted.size(), kNotConfirmed);
        ReportFailure(params, "The server did not confirm the end of the session (QUIT).");
        return;
    }
    if (!report.m_refused.empty())
        ReportFailure(params,
                      "The server refused to delete " + std::to_string(report.m_refused.size()) + " message(s).");
}

} // namespace

std::string DeletionLogLine(const CMailHeader& header, const std::string& reason)
{
    return LogLine("Delelted:  FROM: ", header, reason) + "\n";
}

std::string RefusalLogLine(const CMailHeader& header, const std::string& reason, const std::string& reply)
{
    return LogLine("Refused:  FROM: ", header, reason) + "; \tSERVER: " + ShowableText(reply, kReplyTextLimit) + "\n";
}

void RunCheck(CJobParams& params)
{
    const CAccount& account = *params.m_pAccount;
    auto mailbox = std::make_unique<CMailbox>();
    params.m_pMailbox = mailbox.get();
    try {
        mailbox->SetServer(CRecordText::Read(account.m_szServer), CRecordText::Read(account.m_szLogin),
                           CRecordText::Read(account.m_szPassword), static_cast<int>(account.m_nPort),
                           params.m_pReceiver, params.KeepRunningFlag(), GetAccountSecurity(account));
        if (ConnectWithRetry(*mailbox, params))
            CheckConnected(params, *mailbox);
    } catch (const std::exception&) {
        // Out of memory or a similar failure ends the check quietly.
    }
    mailbox.reset();
    params.m_pMailbox = nullptr;
}
