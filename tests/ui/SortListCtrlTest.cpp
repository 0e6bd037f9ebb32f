#include "tests/ui/WindowFixture.h"
#include "ui/SortListCtrl.h"

#include <QHeaderView>
#include <QTest>

namespace {

class SortListCtrlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_list.InsertColumn(0, QStringLiteral("From"), 185, Qt::AlignLeft);
        m_list.InsertColumn(1, QStringLiteral("Subject"), 70, Qt::AlignLeft);
        m_list.InsertColumn(2, QStringLiteral("To"), 120, Qt::AlignLeft);
        m_list.InsertColumn(3, QStringLiteral("Date"), 120, Qt::AlignLeft);
        m_list.InsertColumn(4, QStringLiteral("Size"), 65, Qt::AlignRight);
        m_list.SetColumnTypes(QStringLiteral("SSSDI"));
        m_list.SetSortBitmaps(143, 142);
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
    EXPECT_EQ(Order(), (Order3{1, 0, 2}));
    ClickHeading(1);
    EXPECT_EQ(Order(), (Order3{2, 0, 1}));
}

TEST_F(SortListCtrlTest, DateSortsByTheParsedDateBothWays)
{
    ClickHeading(0);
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

TEST_F(SortListCtrlTest, OtherButtonsDoNotSort)
{
    ClickHeading(4, Qt::RightButton);
    EXPECT_EQ(Order(), (Order3{2, 1, 0}));
    EXPECT_EQ(m_list.SortColumn(), 0);
    EXPECT_EQ(m_list.HeaderBitmapId(4), 0);
}

TEST_F(SortListCtrlTest, ASortKeepsEachRowsDataCheckMarkAndSelection)
{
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

TEST_F(SortListCtrlTest, TheArrowLeavesOtherHeadingsPlainAndLeftAligned)
{
    ClickHeading(1);
    const auto alignment = Qt::Alignment(m_list.headerItem()->textAlignment(4));
    EXPECT_TRUE(alignment.testFlag(Qt::AlignLeft));
    EXPECT_EQ(m_list.HeaderBitmapId(4), 0);
    // The cells keep their own alignment.
    EXPECT_TRUE(Qt::Alignment(m_list.topLevelItem(0)->textAlignment(4)).testFlag(Qt::AlignRight));
}

TEST(SortListCompare, EqualDatesCompareAsOneEitherWay)
{
    const QString date = QStringLiteral("11/15/1994 08:12 AM");
    EXPECT_EQ(CSortListCtrl::CompareItems(date, date, CSortListCtrl::kSortDate), 1);
    EXPECT_EQ(CSortListCtrl::CompareItems(date, date, -CSortListCtrl::kSortDate), -1);
}

TEST(SortListCompare, TextsThatAreNoDateCompareEqual)
{
    EXPECT_EQ(CSortListCtrl::CompareItems(QStringLiteral("Invalid DateTime"), QStringLiteral("11/15/1994 08:12 AM"),
                                          CSortListCtrl::kSortDate),
              0);
}

TEST(SortListCompare, IntegersAreReadAsAtolReadsThem)
{
    EXPECT_LT(CSortListCtrl::CompareItems(QStringLiteral("9 KB"), QStringLiteral("12 KB"), CSortListCtrl::kSortInteger), 0);
    EXPECT_GT(CSortListCtrl::CompareItems(QStringLiteral("9 KB"), QStringLiteral("12 KB"), -CSortListCtrl::kSortInteger), 0);
    EXPECT_EQ(CSortListCtrl::CompareItems(QStringLiteral("12 KB"), QStringLiteral("12"), CSortListCtrl::kSortInteger), 0);
}

TEST(SortListCompare, DecimalsAndUnknownTypes)
{
    EXPECT_EQ(CSortListCtrl::CompareItems(QStringLiteral("1.5"), QStringLiteral("1.25"), CSortListCtrl::kSortDecimal), 1);
    EXPECT_EQ(CSortListCtrl::CompareItems(QStringLiteral("1.5"), QStringLiteral("1.5"), CSortListCtrl::kSortDecimal), 1);
    EXPECT_EQ(CSortListCtrl::CompareItems(QStringLiteral("1.25"), QStringLiteral("1.5"), -CSortListCtrl::kSortDecimal), 1);
    EXPECT_EQ(CSortListCtrl::CompareItems(QStringLiteral("a"), QStringLiteral("b"), 7), 0);
}

TEST(SortListCompare, TextIgnoresCase)
{
    EXPECT_EQ(CSortListCtrl::CompareItems(QStringLiteral("ABC"), QStringLiteral("abc"), CSortListCtrl::kSortText), 0);
    EXPECT_LT(CSortListCtrl::CompareItems(QStringLiteral("abc"), QStringLiteral("ABD"), CSortListCtrl::kSortText), 0);
}

} // namespace
