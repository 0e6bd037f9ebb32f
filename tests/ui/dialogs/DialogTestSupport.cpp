#include "tests/ui/dialogs/DialogTestSupport.h"

#include "storage/Folders.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

constexpr int kPollMs = 10;

} // namespace

void CDialogTest::SetUp()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zolvane-dialogs-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_home = pattern;
    std::filesystem::create_directories(m_home + "/Data");
    std::filesystem::create_directories(m_home + "/Logs");
    SetProgramFolder(m_home);
    CMessageBox::SetHandler([this](const CMessageBox::Request& request) {
        m_boxes.push_back(request);
        if (m_answers.empty())
            return request.m_defaultButton;
        const QMessageBox::StandardButton answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    });
}

void CDialogTest::TearDown()
{
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a modal dialog was left open";
    CMessageBox::SetHandler({});
    SetProgramFolder("");
    std::filesystem::remove_all(m_home);
}

std::vector<std::string> CDialogTest::BoxTexts() const
{
    std::vector<std::string> texts;
    for (const auto& box : m_boxes)
        texts.push_back(box.m_strText.toStdString());
    return texts;
}

std::string CDialogTest::TakeMessage()
{
    std::string text;
    if (m_boxes.size() > 1)
        ADD_FAILURE() << m_boxes.size() << " message boxes, the last: " << m_boxes.back().m_strText.toStdString();
    if (!m_boxes.empty()) {
        EXPECT_EQ(m_boxes.back().m_buttons, QMessageBox::Ok);
        text = m_boxes.back().m_strText.toStdString();
    }
    m_boxes.clear();
    return text;
}

std::string CDialogTest::ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void CDialogTest::WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

CWhenModal::CWhenModal(std::function<bool(QWidget*)> action)
{
    m_timer.setInterval(kPollMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible())
            return;
        m_timer.stop();
        m_bRan = action(modal);
        if (!m_bRan)
            m_timer.start();
    });
    m_timer.start();
}

CWhenModal::~CWhenModal()
{
    m_timer.stop();
}
