/*
 * Helpers for the fixed account record. They create a zeroed record with defaults, map the two
 * security option bits to and from a mode, store a date as days plus a status, and find an account
 * by number in a list.
 */
#include "storage/Account.h"

#include <cstring>

std::unique_ptr<CAccount> CAccount::CreateNew(std::uint32_t accountId)
{
    auto account = std::make_unique<CAccount>();
    // Zeroes every byte, padding and text arrays included, so a new record goes to disk with no
    // leftover bytes. This is allowed because the record is trivially copyable.
    std::memset(account.get(), 0, sizeof(CAccount));
    account->m_nAccountId = accountId;
    account->m_nPort = kDefaultPort;
    account->m_nCheckMinutes = kDefaultCheckMinutes;
    return account;
}

EConnectionSecurity CAccount::GetSecurity() const
{
    // The TLS bit is tested first, so a record with both bits set reads as implicit TLS.
    if ((m_dwOptions & ACCOUNT_SECURITY_TLS) != 0)
        return EConnectionSecurity::ImplicitTls;
    if ((m_dwOptions & ACCOUNT_SECURITY_STLS) != 0)
        return EConnectionSecurity::Stls;
    return EConnectionSecurity::None;
}

void CAccount::SetSecurity(EConnectionSecurity mode)
{
    // Both bits are cleared first, so a change of mode never leaves both set, and None leaves both
    // clear.
    m_dwOptions &= ~static_cast<std::uint32_t>(ACCOUNT_SECURITY_MASK);
    if (mode == EConnectionSecurity::Stls)
        m_dwOptions |= ACCOUNT_SECURITY_STLS;
    else if (mode == EConnectionSecurity::ImplicitTls)
        m_dwOptions |= ACCOUNT_SECURITY_TLS;
}

CDateTime CAccount::GetLastConnected() const
{
    return CDateTime(m_dtLastConnected, static_cast<CDateTime::Status>(m_nLastConnectedStatus));
}

void CAccount::SetLastConnected(const CDateTime& date)
{
    m_dtLastConnected = date.GetDays();
    m_nLastConnectedStatus = date.GetStatus();
}

CAccount* FindAccount(const CAccountList& list, std::uint32_t accountId, int* position)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        // When numbers repeat, the first match wins.
        if (list[i]->m_nAccountId != accountId)
            continue;
        if (position != nullptr)
            *position = static_cast<int>(i);
        return list[i].get();
    }
    if (position != nullptr)
        *position = -1;
    return nullptr;
}
