#pragma once

#include <QSerialPort>
#include <QString>

#include <optional>

namespace Collector {

// How the serial link is opened, from the product key: SwitchComm (port
// number n, the device /dev/ttyS{n-1}) or SwitchDevice (a device path, when
// set), SwitchBaud, SwitchParity (N, E, O, M or S), SwitchBits (5 to 8) and
// SwitchStop (1, 1.5 or 2).
struct SerialSettings {
    QString device;
    qint32 baudRate = 0;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    // The line settings as the PBX's manual writes them: "9600,N,8,1".
    QString lineSettings;

    bool operator==(const SerialSettings&) const = default;

    // Nothing, with *error saying which value the port cannot take.
    static std::optional<SerialSettings> parse(const QString& comm, const QString& deviceOverride,
                                               const QString& baud, const QString& parity, const QString& bits,
                                               const QString& stop, QString* error);
    static std::optional<SerialSettings> read(QString* error);

    // Sets speed, parity, bits and stop bits on an open port; false, with
    // *error naming them, when the device refuses any (a pseudo-terminal
    // takes no parity and no data bits but 8).
    bool apply(QSerialPort& port, QString* error) const;
};

} // namespace Collector
