#include "mail/Mailbox.h"

#include <chrono>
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
        m_security = security;
    } catch (const std::exception&) {
        // Out of memory: the operation ends here.
    }
}

bool CMailbox::Connect()
{
    m_bConnected = false;
    try {
        const auto port = static_cast<std::uint16_t>(m_nPort);
        if (!m_session.Open(m_strServer, m_strLogin, m_strPassword, port, m_security)) {
            const std::string reply = m_session.GetLastReply();
            m_strError = reply.empty() ? kConnectFailed : reply;
            return false;
        }
        m_session.Noop();
        ResetStat();
        m_session.Stat(m_nCount, m_nMailboxSize);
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
        m_session.Close();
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
            m_strError = m_session.GetLastReply();
            ResetStat();
        }
        if (m_nCount == 0)
            return;
        m_progress.m_nKind = PN_GET_PROGRESS;
        m_progress.m_lParam = m_nCount;
        m_nMailboxSize /= 1024;
        m_headers.reserve(static_cast<std::size_t>(m_nCount));
        for (int i = 0; i < m_nCount; ++i) {
            FetchHeader(i, bodyMode);
            m_progress.m_nValue = i + 1;
            Notify(false);
            if (!KeepRunning())
                break;
        }
        m_progress.m_nValue = m_nCount;
        Notify(true);
    } catch (const std::exception&) {
        // Out of memory: the records fetched so far stay.
    }
}

void CMailbox::FetchHeader(int index, int bodyMode)
{
    const int number = index + 1;
    std::uint32_t size = 0;
    m_session.GetMessageSize(number, size);
    CMessageText header;
    m_session.Top(number, header);
    auto record = std::make_unique<CMailHeader>(index, size, header);
    if (bodyMode >= 0)
        m_session.Retr(number, record->m_text);
    m_headers.push_back(std::move(record));
}

void CMailbox::DeleteMessages(const std::vector<std::uint32_t>& indexes)
{
    if (indexes.empty())
        return;
    try {
        for (std::size_t k = indexes.size(); k >= 1; --k) {
            m_session.Dele(static_cast<int>(indexes[k - 1] + 1));
            if (!KeepRunning())
                break;
            Pause(kDeletePauseMs);
            if (k % kKeepAliveEvery == 0) {
                Pause(kKeepAlivePauseMs);
                m_session.Noop();
            }
        }
        m_progress.m_nKind = PN_DELETED;
        m_progress.m_lParam = static_cast<std::int32_t>(indexes.size());
        Notify(true);
    } catch (const std::exception&) {
        // Out of memory: the deletions sent so far stand.
    }
}

bool CMailbox::FetchMessageText(int index, CMessageText& out)
{
    try {
        return m_session.Retr(index + 1, out);
    } catch (const std::exception&) {
        out.Clear();
        return false;
    }
}

std::string CMailbox::GetHeaderText(int index)
{
    CMessageText text;
    if (!m_session.Top(index + 1, text))
        return {};
    return text.GetHeaderPart();
}

std::string CMailbox::GetBodyText(int index, int sizeKB, int limitKB)
{
    if (sizeKB > limitKB)
        return {};
    CMessageText text;
    if (!m_session.Retr(index + 1, text))
        return {};
    return text.GetBody();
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
