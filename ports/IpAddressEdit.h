// An IPv4 address field: four dot-separated numbers of 0 to 255. What is typed stays as typed; the
// page that reads the field refuses a text that is no such address, naming the field and the text.
#pragma once

#include <QLineEdit>
#include <cstdint>

class IpAddressEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit IpAddressEdit(QWidget *parent = nullptr);

    // Bytes in a.b.c.d order.
    void SetAddress(const std::uint8_t address[4]);
    // The bytes of the address the text holds (spaces either side aside); false, with the bytes left
    // as they were, when the text is not four dotted numbers of 0 to 255.
    bool GetAddress(std::uint8_t address[4]) const;
};
