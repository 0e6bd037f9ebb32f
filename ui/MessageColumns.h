#pragma once

#include <QString>
#include <QStringList>

#include <array>

class CDateTime;
class CMailHeader;
class CSortListCtrl;

// The message list's columns, from the left, defined in one place: each
// one's heading, alignment and sort type, and the cells of a message's row.
// The window lays the list out, fills it and reads its rows back through
// this class, the size and the date as the values behind their cells.
class CMessageColumns
{
public:
    enum Column : int { kFrom = 0, kSubject, kTo, kDate, kSize, kCount };
    // Widths in pixels, from the left.
    using Widths = std::array<int, kCount>;

    // Adds the columns to a list that has none, with their headings,
    // alignments and sort types and the widths given.
    static void AddTo(CSortListCtrl& list, const Widths& widths);
    // The cells of a message's row: From, Subject, To (decoded, as a reader
    // sees them), Date ("11/15/1994 08:12 PM") and Size ("12 KB").
    static QStringList RowCells(const CMailHeader& header);
    // The widest texts a Date and a Size cell show, for columns that never
    // cut them.
    static QString WidestDate();
    static QString WidestSize();

    // A row's message size in KB, the value behind its Size cell; 0 for a
    // row out of range.
    static int SizeKB(const CSortListCtrl& list, int row);
    // A row's date, the value behind its Date cell; invalid (0 days) when
    // the cell shows no date.
    static CDateTime Date(const CSortListCtrl& list, int row);

private:
    static QString SizeText(int sizeKB);
};
