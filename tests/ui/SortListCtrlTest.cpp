/*
 * Tests CSortListCtrl as the message list uses it. The fixture fills five typed columns with three
 * rows, each inserted at the top, and header clicks sort them. Clicking the sort column flips the
 * direction; clicking another column sorts it ascending. Column 0 starts as the sort column with
 * no arrow, so its first click sorts descending. Other tests check that cell values, raw sources,
 * check marks and selection travel with their rows, where the drawn arrow sits, and the static
 * CompareItems rules.
 */
#include "platform/DateTime.h"
#include "tests/ui/WindowFixture.h"
#include "ui/SortListCtrl.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QTest>

namespace {

// The columns of the window's message list, with the subject as wide as
// list gives it.
void AddColumns(CSortListCtrl& list, int subjectWidth = 70)
{
    list.InsertColumn(0, QStringLiteral("From"), 185, Qt::AlignLeft);
    list.InsertColumn(1, QStringLiteral("Subject"), subjectWidth, Qt::AlignLeft);
    list.InsertColumn(2, QStringLiteral("To"), 120, Qt::AlignLeft);
    list.InsertColumn(3, QStringLiteral("Date"), 120, Qt::AlignLeft);
    list.InsertColumn(4, QStringLiteral("Size"), 65, Qt::AlignRight);
    list.SetColumnTypes(QStringLiteral("SSSDI"));
    // The first id is shown while descending and the second while ascending, as HeaderBitmapId
    // reads back.
    list.SetSortBitmaps(143, 142);
}

class SortListCtrlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AddColumns(m_list);
        // Filled as a listing fills it: each row at the top.
        m_list.InsertRow(0, {"bob", "beta", "x", "11/15/1994 08:12 AM", "10 KB"}, 0);
        m_list.InsertRow(0, {"Alice", "Alpha", "y", "01/02/2003 09:00 PM", "9 KB"}, 1);
        m_list.InsertRow(0, {"carol", "Gamma", "z", "11/15/1994 08:12 PM", "100 KB"}, 2);
        m_list.resize(700, 300);
        m_list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_list));
    }

    void ClickHeading(int column, Qt::MouseButton button = Qt::LeftButton)
    {
        QHeaderView* header = m_list.header();
        // 20 pixels into the section and halfway down, in the header viewport's coordinates, where
        // its mouse events arrive.
        const QPoint point(header->sectionViewportPosition(column) + 20, header->height() / 2);
        QTest::mouseClick(header->viewport(), button, {}, point);
    }

    // The item data of the rows, top first.
    std::vector<std::uint32_t> Order()
    {
        std::vector<std::uint32_t> order;
        for (int row = 0; row < m_list.RowCount(); ++row)
            order.push_back(m_list.RowData(row));
        return order;
    }

    using Order3 = std::vector<std::uint32_t>;
    CSortListCtrl m_list;
};

TEST_F(SortListCtrlTest, ColumnTypesComeFromTheLettersAndTheRestAreText)
{
    EXPECT_EQ(m_list.GetColumnType(0), CSortListCtrl::kSortText);
    EXPECT_EQ(m_list.GetColumnType(3), CSortListCtrl::kSortDate);
    EXPECT_EQ(m_list.GetColumnType(4), CSortListCtrl::kSortInteger);
    CSortListCtrl other;
    other.InsertColumn(0, QStringLiteral("A"), 50, Qt::AlignLeft);
    other.InsertColumn(1, QStringLiteral("B"), 50, Qt::AlignLeft);
    other.InsertColumn(2, QStringLiteral("C"), 50, Qt::AlignLeft);
    other.SetColumnTypes(QStringLiteral("FX"));
    EXPECT_EQ(other.GetColumnType(0), CSortListCtrl::kSortDecimal);
    EXPECT_EQ(other.GetColumnType(1), CSortListCtrl::kSortText);
    EXPECT_EQ(other.GetColumnType(2), CSortListCtrl::kSortText);
}

TEST_F(SortListCtrlTest, FromSortsDescendingFirstThenAscending)
{
    EXPECT_EQ(m_list.HeaderBitmapId(0), 0);
    // Column 0 is already the sort column, so this first click flips it to descending: carol, bob,
    // Alice is 2, 0, 1.
    ClickHeading(0);
    EXPECT_EQ(Order(), (Order3{2, 0, 1}));
    EXPECT_FALSE(m_list.IsSortAscending());
    EXPECT_EQ(m_list.HeaderBitmapId(0), 143);
    ClickHeading(0);
    EXPECT_EQ(Order(), (Order3{1, 0, 2}));
    EXPECT_TRUE(m_list.IsSortAscending());
    EXPECT_EQ(m_list.HeaderBitmapId(0), 142);
}

TEST_F(SortListCtrlTest, SubjectIgnoresLetterCase)
{
    ClickHeading(1);
    // Alpha, beta, Gamma as 1, 0, 2 holds only when case is ignored; by character codes Gamma
    // would come before beta.
    EXPECT_EQ(Order(), (Order3{1, 0, 2}));
    ClickHeading(1);
    EXPECT_EQ(Order(), (Order3{2, 0, 1}));
}

TEST_F(SortListCtrlTest, DateSortsByTheParsedDateBothWays)
{
    ClickHeading(0);
    // Moving to another column sorts ascending and takes the arrow off column 0. The 1994 AM row,
    // the 1994 PM row and the 2003 row give 0, 2, 1, so the time of day counts.
    ClickHeading(3);
    EXPECT_TRUE(m_list.IsSortAscending());
    EXPECT_EQ(m_list.SortColumn(), 3);
    EXPECT_EQ(Order(), (Order3{0, 2, 1}));
    EXPECT_EQ(m_list.HeaderBitmapId(3), 142);
    EXPECT_EQ(m_list.HeaderBitmapId(0), 0);
    ClickHeading(3);
    EXPECT_EQ(Order(), (Order3{1, 2, 0}));
    EXPECT_EQ(m_list.HeaderBitmapId(3), 143);
}

TEST_F(SortListCtrlTest, SizeSortsNineBeforeTenBothWays)
{
    ClickHeading(4);
    // Read as integers, 9, 10 and 100 KB give 1, 0, 2; as text "100 KB" would sort before "9 KB".
    EXPECT_EQ(Order(), (Order3{1, 0, 2}));
    ClickHeading(4);
    EXPECT_EQ(Order(), (Order3{2, 0, 1}));
}

TEST_F(SortListCtrlTest, ToSortsAsText)
{
    ClickHeading(2);
    EXPECT_EQ(Order(), (Order3{0, 1, 2}));
    ClickHeading(2);
    EXPECT_EQ(Order(), (Order3{2, 1, 0}));
}

TEST_F(SortListCtrlTest, EachCellKeepsTheValueItsTextStandsForWhereverASortMovesIt)
{
    ClickHeading(4);
    ASSERT_EQ(Order(), (Order3{1, 0, 2}));
    // After the size sort the rows are Alice, bob, carol. The size cell holds the parsed integer,
    // the date cell the days of the parsed date, and a text cell its text.
    EXPECT_EQ(m_list.CellValue(0, 4), QVariant::fromValue<qlonglong>(9));
    EXPECT_EQ(m_list.CellValue(2, 4), QVariant::fromValue<qlonglong>(100));
    EXPECT_EQ(m_list.CellValue(1, 3), QVariant(CDateTime::FromParts(1994, 11, 15, 8, 12).GetDays()));
    EXPECT_EQ(m_list.CellValue(0, 0), QVariant(QStringLiteral("Alice")));
    // Row 3 and column 5 do not exist. A date text that does not parse, as in dave's row, gives no
    // value either.
    EXPECT_FALSE(m_list.CellValue(3, 4).isValid());
    EXPECT_FALSE(m_list.CellValue(0, 5).isValid());
    m_list.InsertRow(0, {"dave", "Delta", "w", "Invalid DateTime", "0 KB"}, 3);
    EXPECT_FALSE(m_list.CellValue(0, 3).isValid());
    // Other types read the texts again.
    m_list.SetColumnTypes(QStringLiteral("SSSSF"));
    // Retyped, the date column reads as text and the size column as a decimal. With dave on top,
    // row 3 is carol, whose "100 KB" reads as 100.0.
    EXPECT_EQ(m_list.CellValue(1, 3), QVariant(QStringLiteral("01/02/2003 09:00 PM")));
    EXPECT_EQ(m_list.CellValue(3, 4), QVariant(100.0));
}

TEST_F(SortListCtrlTest, OtherButtonsDoNotSort)
{
    ClickHeading(4, Qt::RightButton);
    // A right click leaves the rows, the sort column and the arrows as they were.
    EXPECT_EQ(Order(), (Order3{2, 1, 0}));
    EXPECT_EQ(m_list.SortColumn(), 0);
    EXPECT_EQ(m_list.HeaderBitmapId(4), 0);
}

TEST_F(SortListCtrlTest, ASortKeepsEachRowsDataCheckMarkAndSelection)
{
    // Carol's row is checked and Alice's selected. After the size sort carol sits at row 2 and
    // Alice at row 0, each keeping its mark.
    m_list.SetChecked(0, true);
    m_list.topLevelItem(1)->setSelected(true);
    ClickHeading(4);
    EXPECT_EQ(Order(), (Order3{1, 0, 2}));
    EXPECT_FALSE(m_list.IsChecked(0));
    EXPECT_FALSE(m_list.IsChecked(1));
    EXPECT_TRUE(m_list.IsChecked(2));
    EXPECT_EQ(m_list.FirstSelectedRow(), 0);
    EXPECT_EQ(m_list.CellText(2, 0), QStringLiteral("carol"));
}

TEST_F(SortListCtrlTest, ACellsSourceStaysWithItsRowAndIsItsTextWhenNoneWasSet)
{
    // The rows carry bytes that are not UTF-8 (a raw GB2312 subject) beside
    // the decoded text they show.
    const std::string raw = "\xD6\xD0\xCE\xC4 =?UTF-8?B?w6Q=?=";
    const int row = m_list.InsertRowInOrder({"dora", "\xE4\xB8\xAD\xE6\x96\x87 \xC3\xA4", "w", "", "1 KB"}, 3);
    EXPECT_EQ(row, 0);
    m_list.SetCellSource(row, 1, raw);
    // Out of range in column and in row; row 7 still gives an empty source below.
    m_list.SetCellSource(row, 9, "out of range");
    m_list.SetCellSource(7, 1, "no such row");
    // From, descending.
    ClickHeading(0);
    EXPECT_EQ(Order(), (std::vector<std::uint32_t>{3, 2, 0, 1}));
    EXPECT_EQ(m_list.CellSource(0, 1), raw);
    EXPECT_EQ(m_list.CellText(0, 1), QString::fromUtf8("\xE4\xB8\xAD\xE6\x96\x87 \xC3\xA4"));
    // No source was set for these cells, so they give back their own text: dora's name and carol's
    // subject.
    EXPECT_EQ(m_list.CellSource(0, 0), "dora");
    EXPECT_EQ(m_list.CellSource(1, 1), "Gamma");
    // Under the descending From sort, ben falls between bob and Alice: dora, carol, bob, ben,
    // Alice puts it at row 3.
    EXPECT_EQ(m_list.CellSource(7, 1), "");
    // A row inserted under the arrow says where it went.
    EXPECT_EQ(m_list.InsertRowInOrder({"ben", "b", "x", "", "1 KB"}, 4), 3);
}

TEST_F(SortListCtrlTest, HeadingsKeepTheirAlignmentWithAndWithoutTheArrow)
{
    const auto alignment = [this](int column) { return Qt::Alignment(m_list.headerItem()->textAlignment(column)); };
    ClickHeading(4);
    EXPECT_TRUE(alignment(4).testFlag(Qt::AlignRight));
    ClickHeading(1);
    EXPECT_EQ(m_list.HeaderBitmapId(4), 0);
    EXPECT_TRUE(alignment(4).testFlag(Qt::AlignRight));
    EXPECT_TRUE(alignment(1).testFlag(Qt::AlignLeft));
    ClickHeading(0);
    EXPECT_TRUE(alignment(1).testFlag(Qt::AlignLeft));
    // The cells keep their own alignment.
    EXPECT_TRUE(Qt::Alignment(m_list.topLevelItem(0)->textAlignment(4)).testFlag(Qt::AlignRight));
}

TEST_F(SortListCtrlTest, SpaceChecksTheCurrentRowWhicheverCellIsCurrent)
{
    m_list.activateWindow();
    m_list.setFocus();
    for (int column = 0; column < m_list.columnCount(); ++column) {
        // Row 1 starts unchecked and is the only row to change: with column c current it ends
        // checked when c is even, so 0 checks, 1 unchecks, and so on.
        m_list.setCurrentItem(m_list.topLevelItem(1), column);
        QTest::keyClick(&m_list, Qt::Key_Space);
        // Each press turns the mark over.
        EXPECT_EQ(m_list.IsChecked(1), column % 2 == 0) << "column " << column;
        EXPECT_FALSE(m_list.IsChecked(0));
        EXPECT_FALSE(m_list.IsChecked(2));
    }
}

// The box around the pixels in which two pictures of the header differ,
// within one column's section.
QRect Difference(const QImage& first, const QImage& second, const QRect& section)
{
    QRect box;
    for (int y = section.top(); y <= section.bottom(); ++y) {
        for (int x = section.left(); x <= section.right(); ++x) {
            // A null box united with a rect gives that rect, so the first differing pixel starts
            // the box and no difference leaves it empty.
            if (first.pixel(x, y) != second.pixel(x, y))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

TEST(SortListHeading, TheArrowGoesRightOfTheHeadingAndNeverCoversIt)
{
    for (const bool ascending : {true, false}) {
        for (int column = 0; column < 5; ++column) {
            // Each column as the window shows it the first time it is sorted
            // (with room for the subject's heading beside the arrow).
            CSortListCtrl list;
            AddColumns(list, 110);
            // Without stretching, the last column keeps its 65 pixels instead of filling the rest
            // of the view.
            list.header()->setStretchLastSection(false);
            list.resize(700, 200);
            list.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
            QHeaderView* header = list.header();
            const auto picture = [header] {
                // Pending repaints run first so the grab shows the latest change.
                QApplication::processEvents();
                return header->grab().toImage();
            };
            const QString heading = list.headerItem()->text(column);
            const QRect section(header->sectionViewportPosition(column), 0, header->sectionSize(column),
                                header->height());
            const QImage text = picture();
            list.headerItem()->setText(column, QString());
            const QImage blank = picture();
            list.ShowSortImage(column, ascending);
            const QImage arrow = picture();
            list.headerItem()->setText(column, heading);
            const QImage both = picture();
            // Four pictures isolate each part: the arrow alone is blank against arrow, and the
            // heading alone is blank against text. The heading beside the arrow is what the text
            // adds to the picture that already has the arrow.
            const QRect arrowBox = Difference(blank, arrow, section);
            const QRect textAlone = Difference(blank, text, section);
            const QRect textBeside = Difference(arrow, both, section);
            const std::string what = heading.toStdString() + (ascending ? " ascending" : " descending");
            ASSERT_FALSE(arrowBox.isEmpty()) << what;
            ASSERT_FALSE(textBeside.isEmpty()) << what;
            EXPECT_FALSE(textBeside.intersects(arrowBox)) << what;
            EXPECT_LT(textBeside.right(), arrowBox.left()) << what;
            // The whole heading, aligned as it was.
            EXPECT_EQ(textBeside.size(), textAlone.size()) << what;
            // Right-aligned, the heading stands nearer the arrow than the
            // section's left edge.
            if (column == 4)
                EXPECT_LT(arrowBox.left() - textBeside.right(), textBeside.left() - section.left()) << what;
            else
                EXPECT_EQ(textBeside.left(), textAlone.left()) << what;
        }
    }
}

TEST(SortListCompare, EqualDatesCompareAsOneEitherWay)
{
    const QString date = QStringLiteral("11/15/1994 08:12 AM");
    // A negative type reverses the order; equal dates never compare as 0, but as 1, or -1 with the
    // type negated.
    EXPECT_EQ(CSortListCtrl::CompareItems(date, date, CSortListCtrl::kSortDate), 1);
    EXPECT_EQ(CSortListCtrl::CompareItems(date, date, -CSortListCtrl::kSortDate), -1);
}

TEST(SortListCompare, TextsThatAreNoDateCompareEqual)
{
    // A text that is no date compares as 0 against a real date.
    EXPECT_EQ(CSortListCtrl::CompareItems(QStringLiteral("Invalid DateTime"), QStringLiteral("11/15/1994 08:12 AM"),
                                          CSortListCtrl::kSortDate),
              0);
}

TEST(SortListCompare, IntegersAreReadAsAtolReadsThem)
{
    // Only the leading digits count: "9 KB" reads as 9 and "12 KB" as 12, so 9 comes first, and
    // "12 KB" equals "12".
    EXPECT_LT(CSortListCtrl::CompareItems(QStringLiteral("9 KB"), QStringLiteral("12 KB"), CSortListCtrl::kSortInteger),
              0);
    EXPECT_GT(
        CSortListCtrl::CompareItems(QStringLiteral("9 KB"), QStringLiteral("12 KB"), -CSortListCtrl::kSortInteger), 0);
    EXPECT_EQ(CSortListCtrl::CompareItems(QStringLiteral("12 KB"), QStringLiteral("12"), CSortListCtrl::kSortInteger),
              0);
}

TEST(SortListCompare, DecimalsAndUnknownTypes)
{
    // Decimals give 1 when the first is larger and also when both are equal. With the type
    // negated, 1.25 against 1.5 gives 1, and the unknown type 7 gives 0.
    EXPECT_EQ(CSortListCtrl::CompareItems(QStringLiteral("1.5"), QStringLiteral("1.25"), CSortListCtrl::kSortDecimal),
              1);
    EXPECT_EQ(CSortListCtrl::CompareItems(QStringLiteral("1.5"), QStringLiteral("1.5"), CSortListCtrl::kSortDecimal),
              1);
    EXPECT_EQ(CSortListCtrl::CompareItems(QStringLiteral("1.25"), QStringLiteral("1.5"), -CSortListCtrl::kSortDecimal),
              1);
    EXPECT_EQ(CSortListCtrl::CompareItems(QStringLiteral("a"), QStringLiteral("b"), 7), 0);
}

TEST(SortListCompare, TextIgnoresCase)
{
    EXPECT_EQ(CSortListCtrl::CompareItems(QStringLiteral("ABC"), QStringLiteral("abc"), CSortListCtrl::kSortText), 0);
    EXPECT_LT(CSortListCtrl::CompareItems(QStringLiteral("abc"), QStringLiteral("ABD"), CSortListCtrl::kSortText), 0);
}

} // namespace
