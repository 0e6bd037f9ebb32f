/*
 * Builds fixed-size, icon-only tool buttons that light up under the mouse and show a numbered PNG
 * from the program's Qt resources. The caption is both the tool tip and the accessible name. Once
 * a menu is set, it opens on the press itself.
 */
#include "ui/widgets/BitmapButton.h"

#include "ui/ProgramResources.h"

#include <QIcon>
#include <QMenu>

CBitmapButton::CBitmapButton(int bitmapId, const QString& caption, QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setIconSize(QSize(kIconSize, kIconSize));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    SetBitmap(bitmapId, caption);
}

void CBitmapButton::SetBitmap(int bitmapId, const QString& caption)
{
    m_nBitmapId = bitmapId;
    setIcon(LoadBitmap(bitmapId));
    setToolTip(caption);
    setAccessibleName(caption);
}

void CBitmapButton::SetDropDownMenu(QMenu* menu)
{
    setMenu(menu);
    setPopupMode(QToolButton::InstantPopup);
}

QIcon CBitmapButton::LoadBitmap(int bitmapId)
{
    LoadProgramResources();
    // The path is the bitmap number inside the bitmap resource folder: bitmap 7 gives
    // ":/bitmap/7.png".
    return QIcon(QStringLiteral(":/bitmap/%1.png").arg(bitmapId));
}
