#pragma once

#include "platform/ConnectionSecurity.h"
#include "platform/DateTime.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

// Option bits of CAccount::m_dwOptions.
enum : std::uint32_t {
    ACCOUNT_USE_RULES = 0x01,      // the account takes part in checks
    ACCOUNT_USE_BLACKLIST = 0x02,  // banned addresses are applied
    ACCOUNT_USE_WHITELIST = 0x04,  // allowed addresses are applied
    ACCOUNT_USE_FILTERLIST = 0x10, // the keyword list is applied
    // How the connection is secured: neither bit is plain TCP (so records
    // written before these bits existed read as plain), 0x20 is STLS, 0x40
    // implicit TLS. Both bits together are never written; they read as
    // implicit TLS, so that no record can turn a secured account plain.
    ACCOUNT_SECURITY_STLS = 0x20,
    ACCOUNT_SECURITY_TLS = 0x40,
    ACCOUNT_SECURITY_MASK = ACCOUNT_SECURITY_STLS | ACCOUNT_SECURITY_TLS,
};

// One POP3 account as the accounts database stores it: a fixed 880-byte
// record, written byte for byte (login and password scrambled on disk).
// Texts are single-byte and zero-terminated inside their arrays; bytes after
// a terminator belong to the record and are written as they stand.
struct CAccount
{
    std::uint32_t m_nAccountId;
    char m_szTitle[50];
    char m_szServer[260];
    std::uint8_t m_padding[2];
    std::uint32_t m_nPort;
    char m_szLogin[260];
    char m_szPassword[260];
    double m_dtLastConnected;            // days since 30 Dec 1899 of the last listing
    std::int32_t m_nLastConnectedStatus; // CDateTime::Status of that date
    std::uint32_t m_nMessageCount;
    std::uint32_t m_nMailboxSizeKB;
    std::uint32_t m_dwOptions;
    std::uint32_t m_nLastRuleId;
    std::uint16_t m_nCheckMinutes;
    std::uint8_t m_reserved[10];

    static constexpr std::uint32_t kDefaultPort = 110;
    static constexpr std::uint16_t kDefaultCheckMinutes = 15;

    // A zero-filled record with the defaults of a new account (port 110,
    // checked every 15 minutes).
    static std::unique_ptr<CAccount> CreateNew(std::uint32_t accountId);

    // The connection security that the option bits select.
    EConnectionSecurity GetSecurity() const;
    // Sets the two security bits for mode; the other bits stay as they are.
    void SetSecurity(EConnectionSecurity mode);

    CDateTime GetLastConnected() const;
    void SetLastConnected(const CDateTime& date);
};

using CAccountList = std::vector<std::unique_ptr<CAccount>>;

// The first account of the list with that number, and its position; null
// (and position -1) when there is none.
CAccount* FindAccount(const CAccountList& list, std::uint32_t accountId, int* position = nullptr);

static_assert(std::endian::native == std::endian::little, "records are stored little-endian as they stand in memory");
static_assert(std::is_trivially_copyable_v<CAccount> && std::is_standard_layout_v<CAccount>);
static_assert(sizeof(CAccount) == 880);
static_assert(offsetof(CAccount, m_szTitle) == 4);
static_assert(offsetof(CAccount, m_szServer) == 54);
static_assert(offsetof(CAccount, m_padding) == 314);
static_assert(offsetof(CAccount, m_nPort) == 316);
static_assert(offsetof(CAccount, m_szLogin) == 320);
static_assert(offsetof(CAccount, m_szPassword) == 580);
static_assert(offsetof(CAccount, m_dtLastConnected) == 840);
static_assert(offsetof(CAccount, m_nLastConnectedStatus) == 848);
static_assert(offsetof(CAccount, m_nMessageCount) == 852);
static_assert(offsetof(CAccount, m_nMailboxSizeKB) == 856);
static_assert(offsetof(CAccount, m_dwOptions) == 860);
static_assert(offsetof(CAccount, m_nLastRuleId) == 864);
static_assert(offsetof(CAccount, m_nCheckMinutes) == 868);
static_assert(offsetof(CAccount, m_reserved) == 870);
