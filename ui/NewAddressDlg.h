#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class QLineEdit;

// "New Email Address": proposes a text (a message's sender) for the black
// list (kind 'B') or the white list (any other kind) of an account. OK adds
// the text, trimmed and lower-cased, as a new last line of the list file
// (created when missing); a blank text adds nothing. Cancel adds nothing.
class CNewAddressDlg : public QDialog
{
    Q_OBJECT

public:
    CNewAddressDlg(const QString& text, char kind, std::uint32_t accountId, QWidget* parent = nullptr);

    void accept() override;

private:
    std::string m_strPath;
    QLineEdit* m_pAddressEdit;
};
