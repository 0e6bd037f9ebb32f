#include "engine/AccountCheck.h"

#include "engine/MessageListFill.h"
#include "engine/NoteAction.h"
#include "filter/FilterContext.h"
#include "filter/RuleEvaluation.h"
#include "storage/CertificatePin.h"

#include <cstring>
#include <exception>
#include <memory>
#include <vector>

namespace {

// A check lists headers only; a message is downloaded whole only when
// judging it reads its body.
constexpr int kHeadersOnly = -1;

std::string Text(const char* field, std::size_t size)
{
    return std::string(field, strnlen(field, size));
}

bool ConnectWithRetry(CMailbox& mailbox, const CJobParams& params)
{
    if (mailbox.Connect())
        return true;
    if (!params.m_bQuiet && params.m_pReceiver != nullptr)
        params.m_pReceiver->ShowMessage(mailbox.GetError());
    return mailbox.Connect();
}

// Judges every message in mailbox order; returns the indexes selected.
std::vector<std::uint32_t> JudgeMessages(CJobParams& params, CMailbox& mailbox, CFilterContext& context)
{
    std::vector<std::uint32_t> selected;
    auto& headers = mailbox.GetHeaders();
    const int total = mailbox.GetMessageCount();
    int position = 0;
    for (auto& header : headers) {
        ++position;
        params.Send(CProgressNote::Make(PN_CHECK_PROGRESS, position, total));
        const int index = header->m_nIndex;
        // The downloaded text lives only while this message is judged.
        const CMessageVerdict verdict = EvaluateMessage(context, *header, [&mailbox, index] {
            CMessageText text;
            mailbox.FetchMessageText(index, text);
            return text.TakeBody();
        });
        if (verdict.m_bDelete) {
            selected.push_back(static_cast<std::uint32_t>(header->m_nIndex));
            header->m_nIndex = -1;
            mailbox.SetTotals(mailbox.GetMessageCount() - 1,
                              mailbox.GetMailboxSize() - static_cast<int>(header->m_nSizeKB));
            params.Send(CProgressNote::Make(PN_LOG_TEXT, position, 0, DeletionLogLine(*header, verdict.m_strReason)));
        }
        if (!params.KeepRunning())
            break;
    }
    return selected;
}

void CheckConnected(CJobParams& params, CMailbox& mailbox)
{
    CAccount& account = *params.m_pAccount;
    mailbox.FetchAllHeaders(kHeadersOnly);
    if (mailbox.GetMessageCount() != 0) {
        params.Send(CProgressNote::Make(PN_MAILBOX_STATS, mailbox.GetMessageCount(), mailbox.GetMailboxSize()));
        CFilterContext context(account, GetToday(), params.m_pbKeepRunning);
        context.LoadLists();
        std::string error;
        if (!context.LoadRules(error) && !params.m_bQuiet && params.m_pReceiver != nullptr)
            params.m_pReceiver->ShowMessage(error);
        const auto selected = JudgeMessages(params, mailbox, context);
        if (!params.m_bDryRun)
            mailbox.DeleteMessages(selected);
    }
    FillMessageList(params);
    mailbox.Disconnect();
    account.m_nMessageCount = static_cast<std::uint32_t>(mailbox.GetMessageCount());
    account.m_nMailboxSizeKB = static_cast<std::uint32_t>(mailbox.GetMailboxSize());
}

} // namespace

std::string DeletionLogLine(const CMailHeader& header, const std::string& reason)
{
    return "Delelted:  FROM: " + header.m_strFrom + "; \tSUBJECT: " + header.m_strSubject +
           "; \tTO: " + header.m_strTo + "; \tDATE: " + header.m_date.Format(kLogTimeFormat) +
           "; \tSIZE: " + std::to_string(header.m_nSizeKB) + " kb" + "; \tRULE: " + reason + "\n";
}

void RunCheck(CJobParams& params)
{
    const CAccount& account = *params.m_pAccount;
    auto mailbox = std::make_unique<CMailbox>();
    params.m_pMailbox = mailbox.get();
    try {
        mailbox->SetServer(Text(account.m_szServer, sizeof account.m_szServer),
                           Text(account.m_szLogin, sizeof account.m_szLogin),
                           Text(account.m_szPassword, sizeof account.m_szPassword), static_cast<int>(account.m_nPort),
                           params.m_pReceiver, params.m_pbKeepRunning, GetAccountSecurity(account));
        if (ConnectWithRetry(*mailbox, params))
            CheckConnected(params, *mailbox);
    } catch (const std::exception&) {
        // Out of memory or a similar failure ends the check quietly.
    }
    mailbox.reset();
    params.m_pMailbox = nullptr;
}
