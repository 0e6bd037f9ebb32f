#pragma once

#include "storage/RecordText.h"

#include <QString>

#include <cstddef>
#include <string>

// Texts from the dialogs' boxes into records and list files: records hold
// UTF-8 in fixed single-byte fields, and a text cut to its field never
// loses half a character. (Records are read back with FieldToQString.)

// The UTF-8 bytes of text, cut to at most maxBytes at a character boundary.
std::string ToRecordText(const QString& text, std::size_t maxBytes);
// Stores text in a record field, cut to the field less its terminator; the
// rest of the field is zeroed.
template <std::size_t N>
void StoreRecordText(char (&field)[N], const QString& text)
{
    CRecordText::StoreZeroFilled(field, ToRecordText(text, N - 1));
}

// The number a box holds, read as atoi reads it: blanks, a sign, then
// decimal digits up to the first other character; 0 when there are none.
// Saturates instead of overflowing.
int ReadNumber(const QString& text);
// ReadNumber of the last count characters of text.
int ReadNumberOfLast(const QString& text, int count);

// A case-blind ordering of list entries: the bytes compared with ASCII
// capitals made small.
bool LessIgnoringCase(const std::string& first, const std::string& second);
