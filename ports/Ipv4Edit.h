// An IPv4 address field: four dot-separated numbers of 0 to 255. What is typed stays as typed; the
// page that reads the field refuses a text that is no such address, naming the field and the text.
#pragma once

#include <QLineEdit>
#include <cstdint>
#include <optional>

class Ipv4Edit : public QLineEdit
{
    Q_OBJECT

public:
    explicit Ipv4Edit(QWidget *parent = nullptr);

    // The address the text holds (spaces either side aside), the first octet in the most significant
    // byte; none when the text is not four dotted numbers of 0 to 255.
    std::optional<std::uint32_t> address() const;
    void setAddress(std::uint32_t address);
    // Wide enough to show the longest address whole.
    QSize minimumSizeHint() const override;
};
