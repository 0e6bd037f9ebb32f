// The connection security of an account: two option bits that old records
// never set, the drop-down's names and port proposals, and the file that
// records a certificate accepted by hand.

#include "storage/Account.h"
#include "storage/CertificatePin.h"
#include "storage/Databases.h"
#include "storage/RecordFile.h"
#include "tests/storage/StorageFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// 32 upper-case hex pairs joined by colons, the form NormalizeFingerprint returns and the pin file
// holds.
constexpr const char* kFingerprint =
    "21:B9:75:31:A8:46:CD:EF:70:E3:9E:6E:FE:A1:3E:43:44:B5:42:B3:60:C6:3B:BE:6D:05:C6:EE:56:43:A5:44";

class AccountSecurityTest : public StorageFixture
{
};

// An account record as the program wrote it before the security bits:
// every other option on, little-endian, the secrets scrambled with the key
// byte of "Kqzt".
std::string OldAccountRecord(std::uint32_t id)
{
    // Fields go in at fixed offsets: id at 0, name at 4, host at 54, port at 316, options at 860
    // and minutes at 868. Every byte not written stays zero.
    std::string record(880, '\0');
    std::memcpy(record.data(), &id, 4);
    std::memcpy(record.data() + 4, "Old", 3);
    std::memcpy(record.data() + 54, "pop.example.com", 15);
    const std::uint32_t port = 110;
    std::memcpy(record.data() + 316, &port, 4);
    // XOR with one key byte scrambles bytes 320 to 839, zeros included, and applying the same XOR
    // again restores them.
    const char key = 'K' ^ 'q' ^ 'z' ^ 't';
    for (std::size_t i = 320; i < 840; ++i)
        record[i] = static_cast<char>(record[i] ^ key);
    const std::uint32_t options =
        ACCOUNT_USE_RULES | ACCOUNT_USE_BLACKLIST | ACCOUNT_USE_WHITELIST | ACCOUNT_USE_FILTERLIST;
    std::memcpy(record.data() + 860, &options, 4);
    const std::uint16_t minutes = 15;
    std::memcpy(record.data() + 868, &minutes, 2);
    return record;
}

} // namespace

TEST_F(AccountSecurityTest, AccountFileWrittenBeforeTheBitsLoadsAsPlain)
{
    // Two old records placed back to back, 880 bytes each.
    WriteBytes(GetDataFolder() + "00000000.dbs", OldAccountRecord(5) + OldAccountRecord(6));
    CAccountList accounts;
    std::string error;
    ASSERT_TRUE(TransferAccounts(accounts, DB_LOAD, error)) << error;
    ASSERT_EQ(accounts.size(), 2u);
    for (const auto& account : accounts) {
        EXPECT_EQ(account->GetSecurity(), EConnectionSecurity::None);
        EXPECT_EQ(GetAccountSecurity(*account).m_eMode, EConnectionSecurity::None);
        EXPECT_EQ(GetAccountSecurity(*account).m_strPinnedFingerprint, "");
        // 0x17 is the four options written by OldAccountRecord, kept as loaded with no security
        // bit added.
        EXPECT_EQ(account->m_dwOptions, 0x17u);
    }
}

// The last check shows RULES and FILTERLIST together are 0x11. Stls adds 0x20 and ImplicitTls
// 0x40, so SetSecurity changes only the security bits, and the saved file holds three 880-byte
// records.
TEST_F(AccountSecurityTest, SecurityRoundTripsThroughTheFileInTwoBitsAndLeavesTheOthers)
{
    CAccountList accounts;
    for (std::uint32_t id = 1; id <= 3; ++id) {
        accounts.push_back(CAccount::CreateNew(id));
        accounts.back()->m_dwOptions = ACCOUNT_USE_RULES | ACCOUNT_USE_FILTERLIST;
    }
    accounts[1]->SetSecurity(EConnectionSecurity::Stls);
    accounts[2]->SetSecurity(EConnectionSecurity::ImplicitTls);
    EXPECT_EQ(accounts[1]->m_dwOptions, 0x31u);
    EXPECT_EQ(accounts[2]->m_dwOptions, 0x51u);
    std::string error;
    ASSERT_TRUE(TransferAccounts(accounts, DB_SAVE, error)) << error;
    EXPECT_EQ(ReadBytes(GetDataFolder() + "00000000.dbs").size(), 3u * 880u);
    CAccountList loaded;
    ASSERT_TRUE(TransferAccounts(loaded, DB_LOAD, error)) << error;
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0]->GetSecurity(), EConnectionSecurity::None);
    EXPECT_EQ(loaded[1]->GetSecurity(), EConnectionSecurity::Stls);
    EXPECT_EQ(loaded[2]->GetSecurity(), EConnectionSecurity::ImplicitTls);

    loaded[2]->SetSecurity(EConnectionSecurity::None);
    EXPECT_EQ(loaded[2]->m_dwOptions, 0x11u);
}

// When both bits are set, ImplicitTls is chosen, so this mix is never read as None.
TEST_F(AccountSecurityTest, BothBitsReadAsImplicitTlsNeverAsPlain)
{
    auto account = CAccount::CreateNew(1);
    account->m_dwOptions = ACCOUNT_SECURITY_STLS | ACCOUNT_SECURITY_TLS;
    EXPECT_EQ(account->GetSecurity(), EConnectionSecurity::ImplicitTls);
}

// ProposePort switches only between 110 and 995 to match the mode, and any other port is returned
// unchanged.
TEST(ConnectionSecurity, NamesAndProposedPorts)
{
    EXPECT_STREQ(GetSecurityName(EConnectionSecurity::None), "None");
    EXPECT_STREQ(GetSecurityName(EConnectionSecurity::Stls), "STLS");
    EXPECT_STREQ(GetSecurityName(EConnectionSecurity::ImplicitTls), "SSL/TLS");
    EXPECT_EQ(ProposePort(EConnectionSecurity::ImplicitTls, 110), 995u);
    EXPECT_EQ(ProposePort(EConnectionSecurity::Stls, 995), 110u);
    EXPECT_EQ(ProposePort(EConnectionSecurity::None, 995), 110u);
    EXPECT_EQ(ProposePort(EConnectionSecurity::Stls, 110), 110u);
    // A port of the user's own choosing stays.
    EXPECT_EQ(ProposePort(EConnectionSecurity::ImplicitTls, 1110), 1110u);
    EXPECT_EQ(ProposePort(EConnectionSecurity::None, 2995), 2995u);
}

// Lower case, missing colons and surrounding white space are all accepted. Dropping one pair,
// adding one, or putting a label in front gives an empty string.
TEST(ConnectionSecurity, FingerprintsAreReadInAnyCaseWithOrWithoutColons)
{
    std::string bare = kFingerprint;
    std::erase(bare, ':');
    for (char& c : bare)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(NormalizeFingerprint(bare), kFingerprint);
    EXPECT_EQ(NormalizeFingerprint(std::string(" ") + kFingerprint + "\r\n"), kFingerprint);
    EXPECT_EQ(NormalizeFingerprint(std::string(kFingerprint).substr(3)), "");
    EXPECT_EQ(NormalizeFingerprint(std::string(kFingerprint) + ":00"), "");
    EXPECT_EQ(NormalizeFingerprint("SHA256 Fingerprint=" + std::string(kFingerprint)), "");
}

TEST_F(AccountSecurityTest, PinFileIsNamedLikeTheListFiles)
{
    // The name is eight decimal digits with leading zeros, so 5 becomes 00000005 and 123456789
    // keeps only its last eight, 23456789.
    EXPECT_EQ(GetCertificatePinPath(5), GetDataFolder() + "00000005.pin");
    EXPECT_EQ(GetCertificatePinPath(123456789), GetDataFolder() + "23456789.pin");
}

// A missing pin file loads as an empty string, and a saved pin is stored in normal form followed
// by CRLF. GetAccountSecurity reports the pin only for a secured mode. Removing a pin that is
// already gone still succeeds.
TEST_F(AccountSecurityTest, PinIsSavedLoadedAndRemoved)
{
    EXPECT_EQ(LoadCertificatePin(5), "");
    std::string error;
    ASSERT_TRUE(SaveCertificatePin(5, NormalizeFingerprint(std::string(kFingerprint)), error)) << error;
    EXPECT_EQ(ReadBytes(GetDataFolder() + "00000005.pin"), std::string(kFingerprint) + "\r\n");
    EXPECT_EQ(LoadCertificatePin(5), kFingerprint);
    auto account = CAccount::CreateNew(5);
    account->SetSecurity(EConnectionSecurity::Stls);
    EXPECT_EQ(GetAccountSecurity(*account).m_strPinnedFingerprint, kFingerprint);
    // A plain account has no certificate to compare.
    account->SetSecurity(EConnectionSecurity::None);
    EXPECT_EQ(GetAccountSecurity(*account).m_strPinnedFingerprint, "");

    ASSERT_TRUE(RemoveCertificatePin(5, error)) << error;
    EXPECT_EQ(LoadCertificatePin(5), "");
    EXPECT_TRUE(RemoveCertificatePin(5, error));
}

TEST_F(AccountSecurityTest, SomethingElseIsNotSavedAsAPin)
{
    std::string error;
    // Text that does not normalize is refused with an error message, and no file is created.
    EXPECT_FALSE(SaveCertificatePin(5, "not a fingerprint", error));
    EXPECT_NE(error, "");
    EXPECT_FALSE(FileExists(GetCertificatePinPath(5)));
}

TEST_F(AccountSecurityTest, GarbledPinFileStillPinsAndMatchesNothing)
{
    // A garbled file loads as text beginning with unreadable, not as empty, so the account stays
    // pinned. That text does not normalize, so no certificate fingerprint can match it.
    WriteBytes(GetCertificatePinPath(5), "garbage\r\n");
    const std::string pin = LoadCertificatePin(5);
    EXPECT_EQ(pin.rfind("unreadable", 0), 0u) << pin;
    EXPECT_EQ(NormalizeFingerprint(pin), "");
}
