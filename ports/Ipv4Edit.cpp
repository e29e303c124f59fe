/*
 * A centred line edit for one IPv4 address held as a 32-bit value, first octet in the top byte:
 * setAddress prints it as dotted text, address reads the trimmed text back through ParseIpv4Text,
 * and minimumSizeHint asks the style how wide a frame must be around the widest address.
 */
#include "ports/Ipv4Edit.h"

#include "engine/IGMPTestPlan.h"

#include <QStyle>
#include <QStyleOptionFrame>

Ipv4Edit::Ipv4Edit(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignCenter);
    setAddress(0);
}

std::optional<std::uint32_t> Ipv4Edit::address() const
{
    std::uint32_t value = 0;
    if (!ParseIpv4Text(QStringView(text()).trimmed(), value))
        return std::nullopt;
    return value;
}

void Ipv4Edit::setAddress(std::uint32_t address)
{
    setText(QStringLiteral("%1.%2.%3.%4")
                .arg(address >> 24)
                .arg((address >> 16) & 0xFF)
                .arg((address >> 8) & 0xFF)
                .arg(address & 0xFF));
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
    // Only the width comes from the style; the height stays the line edit's own.
    const int width = style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, this).width();
    return {width, QLineEdit::minimumSizeHint().height()};
}

#include "moc_Ipv4Edit.cpp"
