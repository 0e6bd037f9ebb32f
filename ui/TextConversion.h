#pragma once

#include "storage/RecordText.h"

#include <QString>

#include <cstddef>
#include <string>

// Texts between the core (bytes, UTF-8 where the program wrote them) and
// the widgets. Bytes that are not UTF-8 (a record or a header written in a
// single-byte code page) are read as Latin-1, so no byte is lost to a
// replacement character.
QString ToQString(const std::string& bytes);
// The UTF-8 bytes of a text.
std::string ToStdString(const QString& text);

// The text of a record's zero-terminated field (the whole field when a
// damaged record has no terminator).
template <std::size_t N>
QString FieldToQString(const char (&field)[N])
{
    return ToQString(CRecordText::Read(field));
}
