/*
 * Checks the conversions between record bytes and QString. UTF-8 bytes and the matching
 * single-byte text decode to the same string, and QString encodes back to UTF-8. A fixed-size
 * field is read up to its first zero, or in full when it has none. The last test shows a UTF-8
 * account title on disk reaching the account box.
 */
#include "tests/ui/WindowFixture.h"
#include "ui/AccountBox.h"
#include "ui/TextConversion.h"

namespace {

TEST(TextConversion, RecordsHoldUtf8AndOlderSingleByteTextStaysReadable)
{
    EXPECT_EQ(ToQString("Gr\xc3\xbc\xc3\x9f"
                        "e"),
              QStringLiteral(u"Grüße"));
    // A byte that is no UTF-8 is read as the single-byte text it was.
    EXPECT_EQ(ToQString("Gr\xfc\xdf"
                        "e"),
              QStringLiteral(u"Grüße"));
    EXPECT_EQ(ToStdString(QStringLiteral(u"Grüße")), "Gr\xc3\xbc\xc3\x9f"
                                                     "e");
    char field[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    // With no zero anywhere in the array, all eight bytes become text.
    EXPECT_EQ(FieldToQString(field), QStringLiteral("abcdefgh"));
    field[3] = '\0';
    EXPECT_EQ(FieldToQString(field), QStringLiteral("abc"));
    EXPECT_EQ(CRecordText::Read(field), "abc");
}

using AccountTitleTest = WindowFixture;

TEST_F(AccountTitleTest, TheAccountBoxShowsUtf8Titles)
{
    CAccountList accounts;
    accounts.push_back(MakeAccount(1, "B\xc3\xbcro"));
    // The accounts are on disk before OpenWindow, so the window loads them as it starts.
    WriteAccounts(accounts);
    OpenWindow();
    EXPECT_EQ(Find<CAccountBox>("accountBox")->itemText(0), QStringLiteral(u"Büro"));
}

} // namespace
