/*
 * Tests the record databases that keep accounts, message rules and settings as raw record images
 * laid end to end in files in the fixture's data folder. TransferAccounts and TransferRules save
 * or load a whole list, as DB_SAVE or DB_LOAD chooses; LoadSettings and SaveSettings do the same
 * for settings, and HandOutAccountNumber saves the settings each time it counts. In the accounts
 * file one byte range of each record, login then password, is XORed with a single byte folded from
 * the secret key, while the list in memory stays plain. The failure cases check the reason texts
 * and that a failed load or save leaves both list and file as they were.
 */
#include "storage/Databases.h"
#include "storage/RecordFile.h"
#include "storage/Scrambler.h"
#include "tests/storage/StorageFixture.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace {

// Byte offsets inside each CAccount that the scrambler covers: 840 - 320 = 520 bytes per record.
constexpr std::size_t kSecretsBegin = 320; // login, then password
constexpr std::size_t kSecretsEnd = 840;
// The one byte the key folds to; the tests assume kDefaultAccountSecretKey folds to this same
// byte.
constexpr unsigned char kKeyByte = 'K' ^ 'q' ^ 'z' ^ 't';

// A record with something in every byte: texts with stale tails behind
// their terminators, reserved bytes, and a date with a non-zero status.
std::unique_ptr<CAccount> Filled(std::uint32_t id, unsigned char seed)
{
    auto account = std::make_unique<CAccount>();
    auto* bytes = reinterpret_cast<unsigned char*>(account.get());
    // seed + i * 7 wraps modulo 256, so every byte, padding included, holds a known value that a
    // round trip has to keep.
    for (std::size_t i = 0; i < sizeof(CAccount); ++i)
        bytes[i] = static_cast<unsigned char>(seed + i * 7);
    account->m_nAccountId = id;
    std::strcpy(account->m_szTitle, "Work");
    std::strcpy(account->m_szServer, "pop.example.com");
    // 259 letters plus the terminator at index 259 fill the login field, with no zero before its
    // last byte.
    std::memset(account->m_szLogin, 'l', 259);
    account->m_szLogin[259] = '\0';
    std::strcpy(account->m_szPassword, "pw");
    // Only the status is set; the date's own bytes keep the fill pattern.
    account->m_nLastConnectedStatus = CDateTime::null;
    return account;
}

std::string Bytes(const void* record, std::size_t size)
{
    return std::string(static_cast<const char*>(record), size);
}

std::string AccountsPath()
{
    // GetDataFolder ends in a slash, so the file name is simply appended.
    return GetDataFolder() + kAccountsFileName;
}

class DatabasesTest : public StorageFixture
{
};

} // namespace

TEST_F(DatabasesTest, AccountsRoundTripByteForByte)
{
    CAccountList saved;
    saved.push_back(Filled(7, 1));
    saved.push_back(Filled(3, 2));
    saved.push_back(Filled(9, 3));
    std::string error;
    ASSERT_TRUE(TransferAccounts(saved, DB_SAVE, error)) << error;
    // There is no header and nothing between records, so the size is exactly three records.
    EXPECT_EQ(std::filesystem::file_size(AccountsPath()), 3u * sizeof(CAccount));

    CAccountList loaded;
    loaded.push_back(Filled(99, 9)); // a load replaces what the list held
    ASSERT_TRUE(TransferAccounts(loaded, DB_LOAD, error)) << error;
    ASSERT_EQ(loaded.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(Bytes(loaded[i].get(), sizeof(CAccount)), Bytes(saved[i].get(), sizeof(CAccount))) << i;
    EXPECT_EQ(loaded[0]->GetLastConnected().GetStatus(), CDateTime::null);
    EXPECT_EQ(std::string(loaded[0]->m_szLogin), std::string(259, 'l'));
}

TEST_F(DatabasesTest, FileDiffersFromMemoryExactlyInTheScrambledSecrets)
{
    CAccountList list;
    list.push_back(Filled(1, 5));
    list.push_back(CAccount::CreateNew(2));
    const std::string plain0 = Bytes(list[0].get(), sizeof(CAccount));
    const std::string plain1 = Bytes(list[1].get(), sizeof(CAccount));
    std::string error;
    ASSERT_TRUE(TransferAccounts(list, DB_SAVE, error)) << error;
    // Memory keeps plain text.
    EXPECT_EQ(Bytes(list[0].get(), sizeof(CAccount)), plain0);

    const std::string file = ReadBytes(AccountsPath());
    ASSERT_EQ(file.size(), 2 * sizeof(CAccount));
    const std::string plain = plain0 + plain1;
    std::size_t differing = 0;
    // Each file byte is checked against its plain byte, XORed with the key byte only when it falls
    // inside its record's secret range.
    for (std::size_t i = 0; i < file.size(); ++i) {
        const std::size_t offset = i % sizeof(CAccount);
        const bool secret = offset >= kSecretsBegin && offset < kSecretsEnd;
        const auto expected = static_cast<char>(secret ? plain[i] ^ kKeyByte : plain[i]);
        ASSERT_EQ(file[i], expected) << "byte " << i;
        differing += file[i] != plain[i] ? 1 : 0;
    }
    // The key byte is not zero, so the XOR changes every secret byte and no other byte: 2 records
    // × 520 gives 1040 differing bytes.
    EXPECT_EQ(differing, 2 * (kSecretsEnd - kSecretsBegin));
}

TEST_F(DatabasesTest, AccountsFileIsPrivateToItsOwner)
{
    CAccountList list;
    list.push_back(CAccount::CreateNew(0));
    std::string error;
    ASSERT_TRUE(TransferAccounts(list, DB_SAVE, error)) << error;
    struct stat info
    {
    };
    ASSERT_EQ(stat(AccountsPath().c_str(), &info), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner
    // only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(DatabasesTest, EmptyListGivesEmptyFileAndLoadsEmpty)
{
    CAccountList list;
    std::string error;
    ASSERT_TRUE(TransferAccounts(list, DB_SAVE, error));
    EXPECT_EQ(std::filesystem::file_size(AccountsPath()), 0u);
    list.push_back(CAccount::CreateNew(1));
    // Loading an empty file succeeds and clears the record pushed just before it.
    EXPECT_TRUE(TransferAccounts(list, DB_LOAD, error));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(error, "");
}

TEST_F(DatabasesTest, MissingFileIsReportedAndLeavesTheListAlone)
{
    CAccountList list;
    list.push_back(Filled(4, 4));
    const std::string before = Bytes(list[0].get(), sizeof(CAccount));
    std::string error;
    // A failed load keeps the list as it was, unlike a successful load, which replaces it.
    EXPECT_FALSE(TransferAccounts(list, DB_LOAD, error));
    EXPECT_EQ(error, "Problem Opening Database - " + AccountsPath());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(Bytes(list[0].get(), sizeof(CAccount)), before);

    // With the whole data folder gone, saving cannot open the file and reports the same text.
    std::filesystem::remove_all(GetDataFolder());
    EXPECT_FALSE(TransferAccounts(list, DB_SAVE, error));
    EXPECT_EQ(error, "Problem Opening Database - " + AccountsPath());
}

TEST_F(DatabasesTest, PartialLastRecordIsLeftOut)
{
    CRuleList rules(2);
    for (auto& rule : rules) {
        rule = std::make_unique<CMessageRule>();
        std::memset(rule.get(), 0x5A, sizeof(CMessageRule));
    }
    std::string error;
    ASSERT_TRUE(TransferRules(rules, DB_SAVE, error));
    const std::string path = GetDataFolder() + kRulesFileName;
    // The 100 extra bytes are less than one rule, which holds more than its 200-byte body field,
    // so they form only a partial record.
    WriteBytes(path, ReadBytes(path) + std::string(100, 'x'));
    CRuleList loaded;
    // Still a success: the partial tail is dropped and the two whole records load.
    EXPECT_TRUE(TransferRules(loaded, DB_LOAD, error));
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(Bytes(loaded[1].get(), sizeof(CMessageRule)), std::string(sizeof(CMessageRule), 0x5A));
}

TEST_F(DatabasesTest, RulesRoundTripWithReservedBytes)
{
    CRuleList rules;
    for (unsigned char seed : {10, 20, 30}) {
        auto rule = std::make_unique<CMessageRule>();
        auto* bytes = reinterpret_cast<unsigned char*>(rule.get());
        for (std::size_t i = 0; i < sizeof(CMessageRule); ++i)
            bytes[i] = static_cast<unsigned char>(seed * 3 + i);
        rules.push_back(std::move(rule));
    }
    std::string error;
    ASSERT_TRUE(TransferRules(rules, DB_SAVE, error));
    const std::string file = ReadBytes(GetDataFolder() + kRulesFileName);
    std::string expected;
    for (const auto& rule : rules)
        expected += Bytes(rule.get(), sizeof(CMessageRule));
    EXPECT_EQ(file, expected); // nothing scrambled in the rules file
    CRuleList loaded;
    ASSERT_TRUE(TransferRules(loaded, DB_LOAD, error));
    ASSERT_EQ(loaded.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(Bytes(loaded[i].get(), sizeof(CMessageRule)), Bytes(rules[i].get(), sizeof(CMessageRule)));
}

TEST_F(DatabasesTest, ZeroSettingsFileIsAFirstStart)
{
    const std::string path = GetDataFolder() + kSettingsFileName;
    // One all-zero record of 144 bytes, the same as a first start lays out.
    WriteBytes(path, std::string(144, '\0'));
    CSettingsList settings;
    std::string error;
    ASSERT_TRUE(LoadSettings(settings, error));
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0]->m_dwPreferences, 0u);
    EXPECT_EQ(settings[0]->m_nLastAccountId, 0u);
    // Each call gives the current counter and then advances it, so the calls return 0 and then 1.
    EXPECT_EQ(HandOutAccountNumber(settings, error), 0u);
    EXPECT_EQ(HandOutAccountNumber(settings, error), 1u);
    // After 0 and 1 are handed out, byte 4 holds 2 and every other byte stays zero.
    std::string expected(144, '\0');
    expected[4] = 2; // the counter, saved at once
    EXPECT_EQ(ReadBytes(path), expected);
}

TEST_F(DatabasesTest, EverySettingsRecordIsKept)
{
    const std::string path = GetDataFolder() + kSettingsFileName;
    std::string bytes;
    // 288 bytes are two records of 144 bytes, filled with i * 13 modulo 256 so that each byte has
    // a known value.
    for (int i = 0; i < 288; ++i)
        bytes.push_back(static_cast<char>(i * 13));
    WriteBytes(path, bytes);
    CSettingsList settings;
    std::string error;
    ASSERT_TRUE(LoadSettings(settings, error));
    // Both records are kept, not just the first.
    ASSERT_EQ(settings.size(), 2u);
    settings[0]->m_nLastAccountId = 0x01020304;
    ASSERT_TRUE(SaveSettings(settings, error));
    std::string expected = bytes;
    // m_nLastAccountId sits at offset 92 of the first record and is saved little-endian, so
    // 0x01020304 becomes 04 03 02 01; every other byte, the whole second record included, is
    // written back unchanged.
    std::memcpy(expected.data() + 92, "\x04\x03\x02\x01", 4);
    EXPECT_EQ(ReadBytes(path), expected);
}

TEST_F(DatabasesTest, EmptySettingsFileStartsFromAZeroRecord)
{
    WriteBytes(GetDataFolder() + kSettingsFileName, "");
    CSettingsList settings;
    std::string error;
    ASSERT_TRUE(LoadSettings(settings, error));
    ASSERT_EQ(settings.size(), 1u);
    // An empty file still loads as a success, giving one record of 144 zero bytes.
    EXPECT_EQ(Bytes(settings[0].get(), sizeof(CSettingsRecord)), std::string(144, '\0'));
}

TEST_F(DatabasesTest, FailedSaveLeavesTheOldDatabaseWhole)
{
    CAccountList original;
    original.push_back(Filled(1, 1));
    std::string error;
    ASSERT_TRUE(TransferAccounts(original, DB_SAVE, error));
    const std::string before = ReadBytes(AccountsPath());

    // A child whose files may not grow past 1000 bytes tries to save three
    // accounts: the write fails half-way.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1000, 1000};
        // The limit applies to the child alone; three accounts, each more than 840 bytes, cannot
        // fit in 1000 bytes.
        setrlimit(RLIMIT_FSIZE, &limit);
        CAccountList bigger;
        for (std::uint32_t id = 10; id < 13; ++id)
            bigger.push_back(Filled(id, 7));
        std::string reason;
        const bool saved = TransferAccounts(bigger, DB_SAVE, reason);
        const bool reported = reason.rfind("Problem Saving Database - " + AccountsPath(), 0) == 0;
        // _exit skips the gtest and static teardown the child inherited, and exit code 0 means the
        // save failed with the expected reason.
        _exit(!saved && reported ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save did not fail with its reason";

    // The file still holds the bytes of the first save.
    EXPECT_EQ(ReadBytes(AccountsPath()), before);
    CAccountList loaded;
    ASSERT_TRUE(TransferAccounts(loaded, DB_LOAD, error));
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(Bytes(loaded[0].get(), sizeof(CAccount)), Bytes(original[0].get(), sizeof(CAccount)));
    // No half-written file is left behind.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(GetDataFolder()))
        ++files;
    EXPECT_EQ(files, 1u);
}

TEST(Scrambler, KeyByteIsTheExclusiveOrOfTheKeyAndEmptyKeyChangesNothing)
{
    char bytes[] = {'\0', 'A', '\x34'};
    // The key "Kqzt" folds to one byte, 0x34 here: '\0' becomes 0x34, 'A' (0x41) becomes 0x75,
    // 0x34 becomes 0, and Apply reports true.
    EXPECT_TRUE(CScrambler("Kqzt").Apply(bytes, 3));
    EXPECT_EQ(std::string(bytes, 3), std::string("\x34\x75\0", 3));
    // An empty key makes Apply return false and leaves the bytes as they were.
    EXPECT_FALSE(CScrambler("").Apply(bytes, 3));
    EXPECT_EQ(std::string(bytes, 3), std::string("\x34\x75\0", 3));
}

TEST_F(DatabasesTest, TheSecretKeyIsASetting)
{
    SetAccountSecretKey("ab");
    CAccountList list;
    list.push_back(CAccount::CreateNew(0));
    std::string error;
    const bool saved = TransferAccounts(list, DB_SAVE, error);
    // The default key is put back before the ASSERT, so a failed save cannot leave "ab" in place
    // for later tests.
    SetAccountSecretKey(kDefaultAccountSecretKey);
    ASSERT_TRUE(saved);
    // The file byte equals 'a' ^ 'b', which means the first login byte of a new account is zero.
    EXPECT_EQ(static_cast<unsigned char>(ReadBytes(AccountsPath())[kSecretsBegin]), 'a' ^ 'b');
}

TEST(Account, NewAccountDefaultsAndLookupByNumber)
{
    CAccountList list;
    list.push_back(CAccount::CreateNew(5));
    list.push_back(CAccount::CreateNew(8));
    list.push_back(CAccount::CreateNew(8));
    EXPECT_EQ(list[0]->m_nPort, 110u);
    EXPECT_EQ(list[0]->m_nCheckMinutes, 15u);
    EXPECT_EQ(list[0]->m_dwOptions, 0u);
    // A new account's last connection is the zero time, marked valid rather than null.
    EXPECT_EQ(list[0]->GetLastConnected(), CDateTime(0.0, CDateTime::valid));
    int position = 0;
    // With two accounts numbered 8, the first one in list order is found, at position 1.
    EXPECT_EQ(FindAccount(list, 8, &position), list[1].get());
    EXPECT_EQ(position, 1);
    // A number that is not in the list gives nullptr and sets the position to -1.
    EXPECT_EQ(FindAccount(list, 6, &position), nullptr);
    EXPECT_EQ(position, -1);
}
