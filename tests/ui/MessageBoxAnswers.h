#pragma once

#include "ui/MessageBox.h"

#include <deque>
#include <vector>

// Message boxes answered in place of a person, for the UI test fixtures
// that derive from it: while it lives no box is shown, each box asked is
// recorded in m_boxes, in order, and answered with the next of m_answers,
// or, when none is queued, as closing the box would answer it: Cancel
// where the box has it, else No, else OK.
class CMessageBoxAnswers
{
protected:
    CMessageBoxAnswers();
    ~CMessageBoxAnswers();
    CMessageBoxAnswers(const CMessageBoxAnswers&) = delete;
    CMessageBoxAnswers& operator=(const CMessageBoxAnswers&) = delete;

    std::vector<CMessageBox::Request> m_boxes;
    std::deque<QMessageBox::StandardButton> m_answers;

private:
    QMessageBox::StandardButton Answer(const CMessageBox::Request& request);
    // The answer to a box when none is queued.
    static QMessageBox::StandardButton ClosingAnswer(const CMessageBox::Request& request);
};
