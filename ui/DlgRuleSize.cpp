/*
 * Builds the rule sheet's third page and moves the SIZE and DATE conditions between m_rule and its
 * widgets. NumberFrame makes each condition's frame of operator list, digit-only box and unit, and
 * hands the list and box back through its reference parameters. Initialise loads operators,
 * numbers and switches, CheckControls range-checks only the conditions that are switched on, and
 * StoreControls writes everything back. UpdateDaysBox keeps the days box usable only while DATE is
 * on and its operator is not OP_INVALID, and it runs again whenever either of these changes.
 */
#include "ui/DlgRuleSize.h"

#include "ui/DialogText.h"
#include "ui/RegexTestDlg.h"
#include "ui/widgets/GroupCheckBox.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// These are the maximum lengths of the size and days boxes. Five digits allow up to 99999 to be
// typed, so CheckControls still needs kMaxSizeKB.
constexpr int kSizeLength = 5;
constexpr int kDaysLength = 3;
constexpr int kMaxSizeKB = 32000;
constexpr int kMaxDays = 999;
// How many characters of a box the range checks read.
constexpr int kCheckedCharacters = 5;

// A frame holding an operator list, a number box and its unit.
QGroupBox* NumberFrame(QWidget* page, const QString& name, QComboBox*& list, QLineEdit*& edit, int length,
                       const QString& unit)
{
    auto* frame = new QGroupBox(page);
    frame->setObjectName(name + "GroupBox");
    list = new QComboBox(frame);
    list->setObjectName(name + "OperatorCombo");
    edit = new QLineEdit(frame);
    // For the object names, "size" gives "sizeEdit" and "date" gives "daysEdit".
    edit->setObjectName(name == "date" ? QString("daysEdit") : name + "Edit");
    edit->setMaxLength(length);
    edit->setAlignment(Qt::AlignRight);
    // The pattern accepts empty text as well as digits, so a box may be left blank.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    // The box is wide enough for length plus 3 zeros: 8 for the size box, 6 for the days box.
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QString(length + 3, '0')));
    auto* layout = new QHBoxLayout(frame);
    layout->addWidget(list);
    layout->addWidget(edit);
    layout->addWidget(new QLabel(unit, frame));
    layout->addStretch(1);
    return frame;
}

// Shows the stored signed value as unsigned, so -1 appears as 4294967295.
QString Unsigned(std::int32_t value)
{
    return QString::number(static_cast<std::uint32_t>(value));
}

} // namespace

CDlgRuleSize::CDlgRuleSize(CMessageRule& rule, bool ruleMode, QWidget* parent)
    : CRulePage(rule, ruleMode, "Size &&& Date", parent)
{
    setObjectName("sizePage");
    QGroupBox* sizeFrame = NumberFrame(this, "size", m_pSizeOperatorList, m_pSizeEdit, kSizeLength, "KB");
    QGroupBox* dateFrame = NumberFrame(this, "date", m_pDateOperatorList, m_pDaysEdit, kDaysLength, "Day(s)");
    m_pSizeBox = new CGroupCheckBox("And  SIZE", sizeFrame);
    m_pSizeBox->setObjectName("sizeCheckBox");
    m_pDateBox = new CGroupCheckBox("And  DATE", dateFrame);
    m_pDateBox->setObjectName("dateCheckBox");
    auto* test = new QPushButton("Test Regular Expression...", this);
    test->setObjectName("regexTestButton");
    test->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    // Each check box sits on its frame, outside the frame's layout, so both the inner top margin
    // and the spacing above grow by its rise.
    for (CGroupCheckBox* box : {m_pSizeBox, m_pDateBox}) {
        QLayout* inner = box->GetFrame()->layout();
        inner->setContentsMargins(inner->contentsMargins() + QMargins(0, box->GetRise(), 0, 0));
        layout->addSpacing(box->GetRise());
        layout->addWidget(box->GetFrame());
    }
    layout->addStretch(1);
    layout->addWidget(test, 0, Qt::AlignRight);

    // Either change re-decides whether the days box is enabled.
    connect(m_pDateBox, &QCheckBox::toggled, this, &CDlgRuleSize::UpdateDaysBox);
    connect(m_pDateOperatorList, &QComboBox::currentIndexChanged, this, &CDlgRuleSize::UpdateDaysBox);
    connect(test, &QPushButton::clicked, this, &CDlgRuleSize::OnTestExpression);
}

void CDlgRuleSize::Initialise()
{
    FillOperators(m_pSizeOperatorList, {OP_EQUALS, OP_GREATER, OP_LESS}, false, m_rule.m_nSizeOp);
    // Only the DATE list offers OP_INVALID, which needs no number.
    FillOperators(m_pDateOperatorList, {OP_EQUALS, OP_GREATER, OP_LESS, OP_INVALID}, true, m_rule.m_nDateOp);
    // The two number boxes line up.
    m_pSizeOperatorList->setMinimumWidth(m_pDateOperatorList->minimumWidth());
    m_pSizeEdit->setText(Unsigned(m_rule.m_nSizeKB));
    m_pDaysEdit->setText(Unsigned(m_rule.m_nDays));
    m_pSizeBox->SetCheck(m_rule.m_dwSizeFlags & COND_ENABLED);
    m_pDateBox->SetCheck(m_rule.m_dwDateFlags & COND_ENABLED);
    // This also runs once here, because loading may leave both the check box and the list
    // unchanged, and then no signal fires.
    UpdateDaysBox();
}

QLineEdit* CDlgRuleSize::CheckControls(QString& message) const
{
    // Returns true when the number read from the box is negative or above highest; for size, 32001
    // fails and 32000 passes.
    const auto outside = [](const QLineEdit* box, int highest) {
        const int value = ReadNumberOfLast(box->text(), kCheckedCharacters);
        return value < 0 || value > highest;
    };
    if (m_pSizeBox->isChecked() && outside(m_pSizeEdit, kMaxSizeKB)) {
        message = "Message SIZE must be between 0 and 32000";
        return m_pSizeEdit;
    }
    if (m_pDateBox->isChecked() && outside(m_pDaysEdit, kMaxDays)) {
        message = "Message DATE must be between 0 and 999";
        return m_pDaysEdit;
    }
    return nullptr;
}

void CDlgRuleSize::StoreControls()
{
    // Both numbers are stored even when their conditions are off.
    m_rule.m_nDays = ReadNumber(m_pDaysEdit->text());
    m_rule.m_nSizeKB = ReadNumber(m_pSizeEdit->text());
    // The whole flag word is replaced with COND_ENABLED or 0; no other bits are kept.
    m_rule.m_dwSizeFlags = m_pSizeBox->isChecked() ? std::uint32_t{COND_ENABLED} : 0u;
    m_rule.m_dwDateFlags = m_pDateBox->isChecked() ? std::uint32_t{COND_ENABLED} : 0u;
    m_rule.m_nSizeOp = GetOperator(m_pSizeOperatorList);
    m_rule.m_nDateOp = GetOperator(m_pDateOperatorList);
}

void CDlgRuleSize::UpdateDaysBox()
{
    m_pDaysEdit->setEnabled(m_pDateBox->isChecked() && GetOperator(m_pDateOperatorList) != OP_INVALID);
}

void CDlgRuleSize::OnTestExpression()
{
    // The tester runs modally, and its result does not touch the rule.
    CRegexTestDlg tester(this);
    tester.exec();
}
