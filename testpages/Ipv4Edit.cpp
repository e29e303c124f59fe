#include "testpages/Ipv4Edit.h"

#include "testpages/PortSettings.h"

#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionFrame>

Ipv4Edit::Ipv4Edit(QWidget *parent) : QLineEdit(parent)
{
    // Up to four numbers of 0 to 255 with a dot between them; a number may still be empty while typing.
    const QString octet = QStringLiteral("(25[0-5]|2[0-4]\\d|1\\d\\d|\\d?\\d)?");
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("(%1\\.){0,3}%1").arg(octet)), this));
    setAlignment(Qt::AlignCenter);
    setAddress(0);
}

std::uint32_t Ipv4Edit::address() const
{
    std::uint8_t bytes[4];
    ParseDottedText(text(), bytes);
    return AddressOfBytes(bytes);
}

void Ipv4Edit::setAddress(std::uint32_t address)
{
    std::uint8_t bytes[4];
    BytesOfAddress(address, bytes);
    setText(DottedText(bytes));
}

QString Ipv4Edit::addressText() const
{
    std::uint8_t bytes[4];
    ParseDottedText(text(), bytes);
    return DottedText(bytes);
}

QSize Ipv4Edit::minimumSizeHint() const
{
    // The text area, as the line edit lays it out: its text and contents margins, two pixels each side
    // and the cursor.
    const QMargins margins = textMargins() + contentsMargins();
    const QSize text(fontMetrics().horizontalAdvance(QStringLiteral("255.255.255.255")) + margins.left() +
                         margins.right() + 2 * 2 + 1,
                     fontMetrics().height());
    QStyleOptionFrame option;
    initStyleOption(&option);
    const int width = style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, this).width();
    return {width, QLineEdit::minimumSizeHint().height()};
}

void Ipv4Edit::focusOutEvent(QFocusEvent *event)
{
    const QString shown = addressText();
    if (shown != text())
        setText(shown);
    QLineEdit::focusOutEvent(event);
}
