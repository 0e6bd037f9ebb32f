/*
 * Checks CRecordText on a fixed 8-byte text field that starts out holding an earlier text's
 * leftovers. Each parameter case stores one text with StoreZeroFilled and with StoreKeepingTail
 * and compares all eight bytes with the layout expected for that store. It then checks that Read
 * gives back the text cut to seven bytes either way. The Read tests pin down that reading stops at
 * the first terminator or at the field's end, and that bytes pass through unchanged.
 */
#include "storage/RecordText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

namespace {

constexpr std::size_t kFieldSize = 8;
// A field as an edited record leaves it: the text "Work", its terminator,
// and what stood after it from an earlier, longer text.
const std::string kEarlierBytes("Work\0XYZ", kFieldSize);

struct StoreCase
{
    const char* name;
    std::string text;
    std::string zeroFilled;  // the field's bytes after StoreZeroFilled
    std::string keepingTail; // ... after StoreKeepingTail
};

// Lets gtest name a case in failure messages instead of dumping the struct's bytes.
void PrintTo(const StoreCase& storeCase, std::ostream* out)
{
    *out << storeCase.name;
}

// Builds the string from all eight bytes, embedded zeros included, so comparisons see what lies
// after the terminator.
std::string Bytes(const char (&field)[kFieldSize])
{
    return std::string(field, kFieldSize);
}

class RecordTextStore : public testing::TestWithParam<StoreCase>
{
protected:
    // Each test starts from the same leftover bytes, so a store that keeps the tail shows exactly
    // which of them survive.
    void SetUp() override { std::memcpy(m_field, kEarlierBytes.data(), kFieldSize); }

    char m_field[kFieldSize];
};

TEST_P(RecordTextStore, ZeroFilledLeavesNothingOfTheEarlierText)
{
    CRecordText::StoreZeroFilled(m_field, GetParam().text);
    EXPECT_EQ(Bytes(m_field), GetParam().zeroFilled);
}

TEST_P(RecordTextStore, KeepingTailLeavesTheBytesAfterTheTerminator)
{
    CRecordText::StoreKeepingTail(m_field, GetParam().text);
    EXPECT_EQ(Bytes(m_field), GetParam().keepingTail);
}

TEST_P(RecordTextStore, EitherStoreReadsBackAsTheTextCutToTheField)
{
    // The field keeps one byte for the terminator, so "12345678" reads back as "1234567".
    const std::string expected = GetParam().text.substr(0, kFieldSize - 1);
    CRecordText::StoreZeroFilled(m_field, GetParam().text);
    EXPECT_EQ(CRecordText::Read(m_field), expected);
    // Plant the leftovers again so the second store starts from the same bytes as the first.
    std::memcpy(m_field, kEarlierBytes.data(), kFieldSize);
    CRecordText::StoreKeepingTail(m_field, GetParam().text);
    EXPECT_EQ(CRecordText::Read(m_field), expected);
}

// With "Hi", keeping the tail writes 'H', 'i' and a terminator over "Wor" and leaves "k\0XYZ"
// behind, while zero filling clears all six bytes after "Hi".
const StoreCase kStoreCases[] = {
    {"Shorter", "Hi", std::string("Hi\0\0\0\0\0\0", 8), std::string("Hi\0k\0XYZ", 8)},
    {"Empty", "", std::string(8, '\0'), std::string("\0ork\0XYZ", 8)},
    {"LongerThanTheEarlierText", "Office", std::string("Office\0\0", 8), std::string("Office\0Z", 8)},
    {"FieldLessItsTerminator", "1234567", std::string("1234567\0", 8), std::string("1234567\0", 8)},
    {"ExactlyTheFieldsSize", "12345678", std::string("1234567\0", 8), std::string("1234567\0", 8)},
    {"Overlong", "123456789abcdef", std::string("1234567\0", 8), std::string("1234567\0", 8)},
};

INSTANTIATE_TEST_SUITE_P(Texts, RecordTextStore, testing::ValuesIn(kStoreCases),
                         [](const testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });

TEST(RecordTextRead, StopsAtTheFirstTerminator)
{
    const char field[kFieldSize] = {'W', 'o', 'r', 'k', '\0', 'X', 'Y', 'Z'};
    EXPECT_EQ(CRecordText::Read(field), "Work");
    const char empty[kFieldSize] = {'\0', 'o', 'r', 'k', '\0', 'X', 'Y', 'Z'};
    EXPECT_EQ(CRecordText::Read(empty), "");
}

TEST(RecordTextRead, AFieldWithoutTerminatorIsReadWholeAndNoFurther)
{
    // The field is followed in memory by more text, as in a damaged record
    // whose title runs into the next field.
    struct
    {
        char field[4];
        char next[4];
    } record = {{'a', 'b', 'c', 'd'}, {'e', 'f', 'g', '\0'}};
    // Four bytes are expected: Read goes no further than the array it is given, even though the
    // next field follows without a gap.
    EXPECT_EQ(CRecordText::Read(record.field), "abcd");
}

TEST(RecordTextRead, TakesSingleByteAndUtf8TextAsItsBytes)
{
    const char field[kFieldSize] = {'B', '\xc3', '\xbc', 'r', 'o', '\0', '\xfc', '\0'};
    EXPECT_EQ(CRecordText::Read(field), "B\xc3\xbcro");
}

} // namespace
