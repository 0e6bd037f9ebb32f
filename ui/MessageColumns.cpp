/*
 * Keeps one table of column headings, alignments and sort letters, indexed by
 * CMessageColumns::Column, so the list's layout, a row's cells and the values read back all follow
 * the same column order. AddTo inserts every column and then passes the letters to SetColumnTypes.
 * RowCells builds the text cells of a row. SizeKB and Date read the values that the list parsed
 * from the Size and Date cells when each row was added.
 */
#include "ui/MessageColumns.h"

#include "engine/NoteAction.h"
#include "mail/MailHeader.h"
#include "platform/DateTime.h"
#include "ui/SortListCtrl.h"
#include "ui/TextConversion.h"

namespace {

// A column: its heading, how its cells are aligned, and its sort type as
// CSortListCtrl::SetColumnTypes reads it (S text, D date, I integer).
struct CColumnDefinition
{
    const char* m_szHeading;
    Qt::AlignmentFlag m_alignment;
    char m_cSortType;
};

// Entries are read by Column index, so their order must follow the enum.
constexpr std::array<CColumnDefinition, CMessageColumns::kCount> kColumns{{
    {"From", Qt::AlignLeft, 'S'},
    {"Subject", Qt::AlignLeft, 'S'},
    {"To", Qt::AlignLeft, 'S'},
    {"Date", Qt::AlignLeft, 'D'},
    {"Size", Qt::AlignRight, 'I'},
}};

// The largest size a Size column is made wide enough for.
constexpr int kWidestSizeKB = 99999;

QString DateText(const CDateTime& date)
{
    return ToQString(date.Format(kLogTimeFormat));
}

} // namespace

void CMessageColumns::AddTo(CSortListCtrl& list, const Widths& widths)
{
    // Collects one letter per column, "SSSDI" for the five columns. It is handed over only after
    // every column exists, because SetColumnTypes sets types only for columns the list already
    // has.
    QString types;
    for (int column = 0; column < kCount; ++column) {
        const CColumnDefinition& definition = kColumns[static_cast<std::size_t>(column)];
        list.InsertColumn(column, QString::fromLatin1(definition.m_szHeading), widths[static_cast<std::size_t>(column)],
                          definition.m_alignment);
        types += QLatin1Char(definition.m_cSortType);
    }
    list.SetColumnTypes(types);
}

QStringList CMessageColumns::RowCells(const CMailHeader& header)
{
    return {ToQString(header.m_strFromDecoded), ToQString(header.m_strSubjectDecoded), ToQString(header.m_strToDecoded),
            DateText(header.m_date), SizeText(static_cast<int>(header.m_nSizeKB))};
}

QString CMessageColumns::WidestDate()
{
    // Formats one fixed date with the same format as the cells, so the result is as long as a real
    // Date cell.
    return DateText(CDateTime::FromParts(2024, 12, 31, 12, 59));
}

QString CMessageColumns::WidestSize()
{
    return SizeText(kWidestSizeKB);
}

int CMessageColumns::SizeKB(const CSortListCtrl& list, int row)
{
    return list.CellValue(row, kSize).toInt();
}

CDateTime CMessageColumns::Date(const CSortListCtrl& list, int row)
{
    const QVariant days = list.CellValue(row, kDate);
    // The Date cell's value is the day count that the list parsed from its text. A cell that did
    // not parse holds no value and gives an invalid date.
    return days.isValid() ? CDateTime(days.toDouble(), CDateTime::valid) : CDateTime(0.0, CDateTime::invalid);
}

QString CMessageColumns::SizeText(int sizeKB)
{
    return QStringLiteral("%1 KB").arg(sizeKB);
}
