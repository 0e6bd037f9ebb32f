#include "mail/Mailbox.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <exception>
#include <thread>

namespace {

void Pause(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace

CMailbox::~CMailbox()
{
    Disconnect();
}

void CMailbox::SetServer(const std::string& server, const std::string& login, const std::string& password, int port,
                         CNoteReceiver* receiver, const std::atomic<bool>* keepRunning,
                         const CConnectionSecurity& security)
{
    try {
        m_strServer = server;
        m_strLogin = login;
        m_strPassword = password;
        m_nPort = port;
        m_pReceiver = receiver;
        m_pbKeepRunning = keepRunning;
        m_session.SetKeepRunning(keepRunning);
        m_security = security;
    } catch (const std::exception&) {
        // Out of memory: the operation ends here.
    }
}

bool CMailbox::Connect()
{
    m_bConnected = false;
    m_bFailed = false;
    try {
        const auto port = static_cast<std::uint16_t>(m_nPort);
        if (!m_session.Open(m_strServer, m_strLogin, m_strPassword, port, m_security)) {
            const std::string reply = m_session.GetLastReply();
            m_strError = reply.empty() ? kConnectFailed : reply;
            m_bFailed = m_session.IsBroken();
            return false;
        }
        // What the server can do is asked once, right after logging in; a
        // server that refuses or ignores CAPA simply lists nothing.
        m_session.AskCapabilities();
        m_session.Noop();
        ResetStat();
        m_session.Stat(m_nCount, m_nMailboxSize);
        // A session that broke here is of no use to anyone.
        if (SessionBroke()) {
            m_session.Close();
            ResetStat();
            return false;
        }
        m_bConnected = true;
        ClearHeaders();
        return true;
    } catch (const std::exception&) {
        m_strError = kConnectFailed;
        return m_bConnected;
    }
}

bool CMailbox::Disconnect()
{
    try {
        m_bQuitConfirmed = m_session.Close();
        SessionBroke();
        m_bConnected = false;
        ClearHeaders();
    } catch (const std::exception&) {
        m_bConnected = false;
    }
    return true;
}

void CMailbox::ClearHeaders()
{
    m_headers.clear();
}

void CMailbox::ResetStat()
{
    m_nCount = 0;
    m_nMailboxSize = 0;
}

void CMailbox::FetchAllHeaders(int bodyMode)
{
    try {
        ResetStat();
        if (!m_session.Stat(m_nCount, m_nMailboxSize)) {
            Fail(m_session.GetLastReply());
            ResetStat();
            return;
        }
        if (m_nCount == 0)
            return;
        // The count of STAT is a claim; the messages are those LIST lists.
        if (!m_session.List()) {
            Fail(m_session.GetLastReply());
            ResetStat();
            return;
        }
        m_nCount = static_cast<int>(std::min<std::size_t>(m_session.GetListing().size(), INT32_MAX));
        m_nMailboxSize /= 1024;
        if (m_nCount != 0)
            FetchListed(bodyMode);
    } catch (const std::exception&) {
        // Out of memory: the records fetched so far stay.
    }
}

void CMailbox::FetchListed(int bodyMode)
{
    m_progress.m_nKind = PN_GET_PROGRESS;
    m_progress.m_lParam = m_nCount;
    int position = 0;
    std::size_t asked = 0;
    const std::size_t perMessage = CFetchMode::TakesBodies(bodyMode) ? 2 : 1;
    // Nothing reloads the listing while its messages are fetched.
    for (const auto& message : m_session.GetListing()) {
        AskListingAhead(asked, perMessage);
        FetchHeader(message, bodyMode);
        if (SessionBroke())
            break;
        m_progress.m_nValue = ++position;
        Notify(false);
        if (!KeepRunning())
            break;
    }
    m_progress.m_nValue = m_nCount;
    Notify(true);
}

void CMailbox::AskListingAhead(std::size_t& asked, std::size_t perMessage)
{
    const auto& listing = m_session.GetListing();
    while (asked < listing.size() * perMessage &&
           m_session.AskAhead(listing[asked / perMessage].m_nNumber, asked % perMessage == 0))
        ++asked;
}

void CMailbox::FetchHeader(const CPop3Session::ListedMessage& message, int bodyMode)
{
    CMessageText header;
    m_session.Top(message.m_nNumber, header);
    // A header cut off by a break is no header: no record is made of it.
    if (m_session.IsBroken())
        return;
    // A header that TOP did not give stays without text: not read.
    auto record = std::make_unique<CMailHeader>(message.m_nNumber - 1, message.m_nSize, header);
    if (CFetchMode::TakesBodies(bodyMode))
        m_session.Retr(message.m_nNumber, record->m_text);
    m_headers.push_back(std::move(record));
}

CDeletionReport CMailbox::DeleteMessages(const std::vector<std::uint32_t>& indexes)
{
    CDeletionReport report;
    if (indexes.empty())
        return report;
    try {
        for (std::size_t k = indexes.size(); k >= 1 && !SessionBroke(); --k) {
            DeleteOne(indexes[k - 1], report);
            if (SessionBroke() || !KeepRunning())
                break;
            Pause(kDeletePauseMs);
            if (k % kKeepAliveEvery == 0) {
                Pause(kKeepAlivePauseMs);
                m_session.Noop();
            }
        }
        // A session that broke off takes no QUIT, so nothing was deleted:
        // no note may say otherwise.
        if (SessionBroke())
            return report;
        m_progress.m_nKind = PN_DELETED;
        m_progress.m_lParam = static_cast<std::int32_t>(indexes.size());
        Notify(true);
    } catch (const std::exception&) {
        // Out of memory: the deletions sent so far stand.
    }
    return report;
}

void CMailbox::DeleteOne(std::uint32_t index, CDeletionReport& report)
{
    if (index >= static_cast<std::uint32_t>(INT32_MAX))
        return;
    const int number = static_cast<int>(index) + 1;
    if (m_session.Dele(number)) {
        report.m_accepted.push_back(index);
        return;
    }
    // A listed message whose DELE failed without a break was refused in step.
    if (!m_session.IsBroken() && m_session.IsListed(number))
        report.m_refused.emplace_back(index, m_session.GetLastReply());
}

bool CMailbox::FetchMessageText(int index, CMessageText& out)
{
    try {
        const bool fetched = index >= 0 && index < INT32_MAX && m_session.Retr(index + 1, out);
        SessionBroke();
        if (!fetched)
            out.Clear();
        return fetched;
    } catch (const std::exception&) {
        out.Clear();
        return false;
    }
}

bool CMailbox::AskTextAhead(int index)
{
    try {
        const bool asked = index >= 0 && index < INT32_MAX && m_session.AskAhead(index + 1, false);
        SessionBroke();
        return asked;
    } catch (const std::exception&) {
        return false;
    }
}

std::string CMailbox::GetHeaderText(int index)
{
    CMessageText text;
    const bool fetched = index >= 0 && index < INT32_MAX && m_session.Top(index + 1, text);
    SessionBroke();
    return fetched ? text.GetHeaderPart() : std::string();
}

std::string CMailbox::GetBodyText(int index, int sizeKB, int limitKB)
{
    if (sizeKB > limitKB)
        return {};
    CMessageText text;
    const bool fetched = index >= 0 && index < INT32_MAX && m_session.Retr(index + 1, text);
    SessionBroke();
    return fetched ? text.GetBody() : std::string();
}

bool CMailbox::SessionBroke()
{
    if (!m_session.IsBroken())
        return false;
    Fail(m_session.GetLastReply());
    return true;
}

void CMailbox::Fail(const std::string& reason)
{
    // The first failure is the reason; what follows from it says less.
    if (m_bFailed)
        return;
    m_bFailed = true;
    m_strError = reason;
}

void CMailbox::Notify(bool wait)
{
    if (m_pReceiver == nullptr)
        return;
    if (wait)
        m_pReceiver->SendNote(m_progress);
    else
        m_pReceiver->PostNote(m_progress);
}

bool CMailbox::KeepRunning() const
{
    return m_pbKeepRunning == nullptr || m_pbKeepRunning->load();
}
