/*
 * Shows four address bytes as dotted text and reads them back through ParseIpv4Text, whose value
 * qToBigEndian writes out first octet first, so the bytes return in a.b.c.d order.
 */
#include "ports/IpAddressEdit.h"

#include "engine/IGMPTestPlan.h"

#include <QtEndian>

IpAddressEdit::IpAddressEdit(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignCenter);
}

void IpAddressEdit::SetAddress(const std::uint8_t address[4])
{
    setText(QStringLiteral("%1.%2.%3.%4").arg(address[0]).arg(address[1]).arg(address[2]).arg(address[3]));
}

bool IpAddressEdit::GetAddress(std::uint8_t address[4]) const
{
    std::uint32_t value = 0;
    if (!ParseIpv4Text(QStringView(text()).trimmed(), value))
        return false;
    qToBigEndian(value, address);
    return true;
}
