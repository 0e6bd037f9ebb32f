#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

// Preference bits of CSettingsRecord::m_dwPreferences.
enum : std::uint32_t {
    PREF_AUTOSTART = 0x1,        // start with the user's logon
    PREF_START_IN_TRAY = 0x2,    // ... hidden in the notification area
    PREF_CHECK_ON_STARTUP = 0x4, // check all accounts when the program starts
};

// The program-wide settings record, 144 bytes, the record of the settings
// database. Reserved bytes are written back as read.
struct CSettingsRecord
{
    std::uint8_t m_reserved0[4];
    std::uint32_t m_nNextAccountId;
    std::uint8_t m_reserved1[28];
    std::uint32_t m_dwPreferences;
    std::uint8_t m_reserved2[52];
    std::uint32_t m_nLastAccountId;
    std::uint8_t m_reserved3[48];
};

// Every record of the settings file; the program works with the first.
using CSettingsList = std::vector<std::unique_ptr<CSettingsRecord>>;

static_assert(std::is_trivially_copyable_v<CSettingsRecord> && std::is_standard_layout_v<CSettingsRecord>);
static_assert(sizeof(CSettingsRecord) == 144);
static_assert(offsetof(CSettingsRecord, m_nNextAccountId) == 4);
static_assert(offsetof(CSettingsRecord, m_reserved1) == 8);
static_assert(offsetof(CSettingsRecord, m_dwPreferences) == 36);
static_assert(offsetof(CSettingsRecord, m_reserved2) == 40);
static_assert(offsetof(CSettingsRecord, m_nLastAccountId) == 92);
static_assert(offsetof(CSettingsRecord, m_reserved3) == 96);
