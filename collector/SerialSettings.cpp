/*
 * Turns the serial text settings into a SerialSettings and puts them on an open QSerialPort. parse
 * checks the values in a fixed order and stops at the first that does not fit, with an error
 * naming that setting and its text. read feeds parse the stored settings. apply runs once the port
 * is open and tries every line setting even after one is refused, gathering the refused ones into
 * one error.
 */
#include "collector/SerialSettings.h"

#include "shared/Settings.h"

namespace Collector {

namespace {

QString invalid(Setting setting, const QString& value)
{
    return QStringLiteral("%1 \"%2\" is not a serial setting").arg(Settings::name(setting), value);
}

} // namespace

std::optional<SerialSettings> SerialSettings::parse(const QString& comm, const QString& deviceOverride,
                                                    const QString& baud, const QString& parity,
                                                    const QString& bits, const QString& stop, QString* error)
{
    // Every failure goes through here, so *error is written only when the caller gave a place for
    // it.
    const auto fail = [error](const QString& text) -> std::optional<SerialSettings> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    SerialSettings s;
    // A non-blank device path wins, and the port number is then not checked at all.
    if (!deviceOverride.trimmed().isEmpty()) {
        s.device = deviceOverride.trimmed();
    } else {
        bool ok = false;
        // toShort refuses text beyond the short range; "3" gives /dev/ttyS2, while "0", "-1" or
        // "x" fail.
        const int number = comm.trimmed().toShort(&ok);
        if (!ok || number < 1)
            return fail(invalid(Setting::SwitchComm, comm));
        s.device = QStringLiteral("/dev/ttyS%1").arg(number - 1);
    }

    bool ok = false;
    s.baudRate = baud.trimmed().toInt(&ok);
    // Any positive whole number passes; whether the device takes that speed shows only when apply
    // sets it.
    if (!ok || s.baudRate <= 0)
        return fail(invalid(Setting::SwitchBaud, baud));

    // Trimmed and upper-cased before matching, so " e " gives EvenParity.
    const QString letter = parity.trimmed().toUpper();
    static const QList<QPair<QString, QSerialPort::Parity>> parities = {
        {QStringLiteral("N"), QSerialPort::NoParity},
        {QStringLiteral("E"), QSerialPort::EvenParity},
        {QStringLiteral("O"), QSerialPort::OddParity},
        {QStringLiteral("M"), QSerialPort::MarkParity},
        {QStringLiteral("S"), QSerialPort::SpaceParity},
    };
    const auto p = std::find_if(parities.begin(), parities.end(), [&](const auto& e) { return e.first == letter; });
    if (p == parities.end())
        return fail(invalid(Setting::SwitchParity, parity));
    s.parity = p->second;

    const int dataBits = bits.trimmed().toInt(&ok);
    // QSerialPort's Data5 to Data8 have the bit counts as their values, so the cast below is exact
    // inside this range.
    if (!ok || dataBits < 5 || dataBits > 8)
        return fail(invalid(Setting::SwitchBits, bits));
    s.dataBits = QSerialPort::DataBits(dataBits);

    const QString stopText = stop.trimmed();
    // Compared as exact text, so "1.0" or "2.0" are refused.
    if (stopText == QLatin1String("1"))
        s.stopBits = QSerialPort::OneStop;
    else if (stopText == QLatin1String("1.5"))
        s.stopBits = QSerialPort::OneAndHalfStop;
    else if (stopText == QLatin1String("2"))
        s.stopBits = QSerialPort::TwoStop;
    else
        return fail(invalid(Setting::SwitchStop, stop));

    // Rebuilt from the normalized parts: baud "09600", parity "n", bits "8" and stop "1" give
    // "9600,N,8,1".
    s.lineSettings = QStringList{QString::number(s.baudRate), letter, QString::number(dataBits), stopText}
                         .join(QLatin1Char(','));
    return s;
}

std::optional<SerialSettings> SerialSettings::read(QString* error)
{
    return parse(Settings::text(Setting::SwitchComm), Settings::text(Setting::SwitchDevice),
                 Settings::text(Setting::SwitchBaud), Settings::text(Setting::SwitchParity),
                 Settings::text(Setting::SwitchBits), Settings::text(Setting::SwitchStop), error);
}

bool SerialSettings::apply(QSerialPort& port, QString* error) const
{
    // Each setting is tried, so one the device refuses leaves the others set.
    QStringList refused;
    // A refused setting is recorded with the port's error text, and the error is then cleared so
    // the next setter starts from no error.
    const auto set = [&](bool ok, const char* what) {
        if (!ok) {
            refused << QStringLiteral("%1 (%2)").arg(QLatin1String(what), port.errorString());
            port.clearError();
        }
    };
    set(port.setBaudRate(baudRate), "speed");
    set(port.setParity(parity), "parity");
    set(port.setDataBits(dataBits), "data bits");
    set(port.setStopBits(stopBits), "stop bits");
    set(port.setFlowControl(QSerialPort::NoFlowControl), "flow control");
    // DTR and RTS on, where the device has them (a pseudo-terminal has not).
    if (!port.setDataTerminalReady(true) || !port.setRequestToSend(true))
        port.clearError();
    // DTR and RTS failures play no part here; only the five settings above decide the result.
    if (!refused.isEmpty() && error)
        *error = QStringLiteral("the device does not take its ") + refused.join(QLatin1String(", "));
    return refused.isEmpty();
}

} // namespace Collector
