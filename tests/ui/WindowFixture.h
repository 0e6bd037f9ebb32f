#pragma once

#include "storage/Account.h"
#include "storage/MessageRule.h"
#include "storage/SettingsRecord.h"
#include "tests/ui/MessageBoxAnswers.h"
#include "ui/DialogSeams.h"
#include "ui/MessageBox.h"
#include "ui/ZolvaneDlg.h"

class CSortListCtrl;

#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// A private program folder (Data/ with a settings database, Logs/), a
// private runtime and configuration folder, and answers given in advance
// to message boxes (CMessageBoxAnswers), file dialogs and the desktop, for
// each test.
class WindowFixture : public ::testing::Test, protected CMessageBoxAnswers
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The main window on the program folder, started with arguments; its
    // checks queue without pausing.
    CZolvaneDlg& OpenWindow(const QStringList& arguments = {QStringLiteral("zolvane")}, CDialogSeams seams = {});
    void CloseWindow();

    // A zero-filled account with the given number, title, server and port,
    // login joe and password secret, using rules.
    static std::unique_ptr<CAccount> MakeAccount(std::uint32_t accountId, const char* title, std::uint16_t port = 110,
                                                 const char* server = "127.0.0.1");
    void WriteAccounts(CAccountList& accounts);
    CAccountList ReadAccounts();
    void WriteSettings(std::uint32_t preferences, std::uint32_t lastAccountId, std::uint32_t nextAccountId = 0);
    CSettingsRecord ReadSettings();

    // The texts of the message boxes asked so far, in order.
    QStringList BoxTexts() const;
    // Addresses the desktop was asked to open.
    std::vector<QUrl> m_opened;
    // The path the next save dialog returns (empty: Cancel), and the
    // dialogs asked for.
    QString m_strSavePath;
    int m_nSaveDialogs = 0;

    template <class Widget>
    Widget* Find(const char* name)
    {
        return m_pWindow->findChild<Widget*>(QLatin1String(name));
    }
    // Once a modal dialog opens (within a few seconds), handle is given it.
    static void WhenDialogOpens(std::function<void(QWidget*)> handle);
    // Handles events until done says yes or the time is up; false then.
    static bool WaitFor(const std::function<bool()>& done, int milliseconds = 10000);
    // The text of a file.
    static std::string ReadBytes(const std::string& path);
    static void WriteBytes(const std::string& path, const std::string& bytes);
    // Appends count rows of one sender to list, numbered from 0.
    static void AddRows(CSortListCtrl& list, int count);

    std::string m_home;
    std::unique_ptr<CZolvaneDlg> m_pWindow;
};
