/*
 * Routes every CMessageBox request to this fixture for as long as it lives. Answer records the
 * request, then returns the next queued answer, or ClosingAnswer's pick once the queue is empty.
 */
#include "tests/ui/MessageBoxAnswers.h"

CMessageBoxAnswers::CMessageBoxAnswers()
{
    CMessageBox::SetHandler([this](const CMessageBox::Request& request) { return Answer(request); });
}

CMessageBoxAnswers::~CMessageBoxAnswers()
{
    // The installed lambda captures this, so the handler is cleared before the fixture goes away.
    CMessageBox::SetHandler({});
}

QMessageBox::StandardButton CMessageBoxAnswers::ClosingAnswer(const CMessageBox::Request& request)
{
    if (request.m_buttons.testFlag(QMessageBox::Cancel))
        return QMessageBox::Cancel;
    if (request.m_buttons.testFlag(QMessageBox::No))
        return QMessageBox::No;
    return QMessageBox::Ok;
}

QMessageBox::StandardButton CMessageBoxAnswers::Answer(const CMessageBox::Request& request)
{
    m_boxes.push_back(request);
    if (m_answers.empty())
        return ClosingAnswer(request);
    const QMessageBox::StandardButton answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}
