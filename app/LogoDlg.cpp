/*
 * A page with a light grey background whose only content is the logo picture, stretched to fill
 * the page at any size.
 */
#include "app/LogoDlg.h"

#include "app/ShellArt.h"
#include "platform/ColorRef.h"

#include <QLabel>
#include <QVBoxLayout>

CLogoDlg::CLogoDlg(QWidget *parent) : QWidget(parent), m_picture(new QLabel(this))
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, fromColorRef(RGB(192, 192, 192)));
    setPalette(palette);
    setAutoFillBackground(true);
    resize(720, 494);
    // The picture follows every size change of the page.
    m_picture->setPixmap(QPixmap::fromImage(ShellArt::bitmap(ShellArt::LogoPicture)));
    m_picture->setScaledContents(true);
    // An explicit minimum overrides the label's size hint, so the layout can shrink the picture
    // below its own size.
    m_picture->setMinimumSize(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_picture);
}

#include "moc_LogoDlg.cpp"
