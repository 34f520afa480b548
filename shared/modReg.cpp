/*
 * Reads and writes one named value in either a registry hive or an INI file, chosen by the top-key
 * name. fTopKey turns a hive abbreviation into that hive's number and an existing visible file
 * into IniMode; anything else becomes 0. fReadValue and fWriteValue start from that result, send
 * INI access through Profile and hive access through Registry, and return 0 on success,
 * NotRecognised, or a registry error code. A value is either text (type "S") or a two-byte
 * Boolean, and only text can be written to an INI file. The product helpers wrap these for text
 * values under ProductKey below HKLM.
 */
#include "shared/modReg.h"

#include "platform/Ansi.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/Registry.h"

#include <QFileInfo>

#include <array>

namespace {

// Returned when the top key names neither a hive nor an INI file, and also for a non-text write to
// an INI file.
constexpr qint32 NotRecognised = 99;
// fTopKey's result for an INI file. fReadValue and fWriteValue compare against it to choose
// Profile over Registry.
constexpr qint32 IniMode = 1;

const QString UnableToWriteValue = QStringLiteral("Unable to write registry or .ini file value.");

// fTopKey upper-cases the name, compares it with each entry in table order and returns the
// matching hive as a number.
struct TopKeyName {
    const char* name;
    Registry::Hive hive;
};

// In the order in which the names are compared.
constexpr std::array<TopKeyName, 6> TopKeyNames = {{
    {"HKCU", Registry::Hive::CurrentUser},
    {"HKLM", Registry::Hive::LocalMachine},
    {"HKU", Registry::Hive::Users},
    {"HKDD", Registry::Hive::DynData},
    {"HKCC", Registry::Hive::CurrentConfig},
    {"HKCR", Registry::Hive::ClassesRoot},
}};

// Only "S", in either case, counts as text. Every other type, including an empty one, is handled
// as the 2-byte Boolean.
bool isTextType(const QString& valueType)
{
    return valueType.compare(QLatin1String("S"), Qt::CaseInsensitive) == 0;
}

// The text form of a value, as the suite's values are written.
QString textOf(const QVariant& value)
{
    // A Bool becomes "True" or "False" rather than QVariant's lower-case text, so a true default
    // passed to an INI read is written as "True".
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return value.toString();
}

// Shown only for an unrecognised top key, a non-text INI write, or a failed key creation. A
// failing setString, setBinary or INI write returns its status without a box.
void showWriteFailure()
{
    MessageBox::show(UnableToWriteValue, QStringLiteral("fWriteValue"), MessageBox::Icon::Exclamation);
}

} // namespace

QString productKeyPath(const QString& subKey)
{
    // An example: "Collector" gives ProductKey + "\Collector". An empty sub key gives ProductKey
    // alone, with no trailing backslash.
    return subKey.isEmpty() ? ProductKey : ProductKey + QLatin1Char('\\') + subKey;
}

qint32 fTopKey(const QString& name)
{
    // Upper-casing first makes "hklm" and "HkLm" match the same table entry.
    const QString upper = name.toUpper();
    for (const TopKeyName& top : TopKeyNames) {
        if (upper == QLatin1String(top.name))
            return static_cast<qint32>(top.hive);
    }
    // An INI file: an existing ordinary file that a plain listing shows.
    const QFileInfo file(name);
    // A missing or hidden file, a directory, or an empty name gives 0, which callers report as
    // NotRecognised.
    return !name.isEmpty() && file.isFile() && !file.isHidden() ? IniMode : 0;
}

qint32 fReadValue(const QString& topKey, const QString& subKey, const QString& valueName,
                  const QString& valueType, const QVariant& defaultValue, QVariant& result)
{
    // The default is stored first, so every early return, success or failure, leaves result
    // holding it unless a read replaces it.
    result = defaultValue;
    const qint32 top = fTopKey(topKey);
    if (top == 0)
        return NotRecognised;
    const bool text = isTextType(valueType);
    if (top == IniMode) {
        if (!text)
            return Profile::getInt(subKey, valueName, 0, topKey);
        QString read;
        // Profile's returned count becomes the status, so a successful INI text read does not
        // return 0.
        const qint32 count = Profile::getString(subKey, valueName, textOf(defaultValue), read, Profile::ValueBufferSize, topKey);
        result = read;
        return count;
    }

    // Earlier returns exclude 0 and IniMode, so top here came from a TopKeyNames entry and
    // converts back to the hive fTopKey matched.
    const Registry::Hive hive = *Registry::hiveFromHandle(static_cast<quint32>(top));
    Registry::Key key;
    const qint32 status = Registry::openKey(hive, subKey, &key);
    if (status != Registry::Error::Success)
        return status;
    const Registry::Value* value = key.value(valueName);
    if (!value)
        return Registry::Error::FileNotFound;
    if (text) {
        // The data read through the ANSI interface, less its terminating NUL;
        // a text value keeps characters the code page has no byte for.
        const QByteArray bytes = value->bytes();
        // An example: bytes "ab\0" become "ab". A value stored as text is returned as is, without
        // the ANSI round trip.
        result = value->isText() ? value->text : Ansi::toUnicode(bytes.left(bytes.size() - 1));
        return Registry::Error::Success;
    }
    // A Boolean is read into a 2-byte buffer: longer data does not fit.
    const QByteArray bytes = value->bytes();
    if (bytes.size() > 2)
        return Registry::Error::MoreData;
    // True when any byte is nonzero. Bytes 00 FF give true, while 00 00 or empty data give false.
    result = bytes.count('\0') != bytes.size();
    return Registry::Error::Success;
}

qint32 fWriteValue(const QString& topKey, const QString& subKey, const QString& valueName,
                   const QString& valueType, const QVariant& value)
{
    const qint32 top = fTopKey(topKey);
    const bool text = isTextType(valueType);
    // Checked before anything is touched, so an unknown name, or a Boolean aimed at an INI file,
    // shows the box and returns 99.
    if (top == 0 || (top == IniMode && !text)) {
        showWriteFailure();
        return NotRecognised;
    }
    // An INI write failure maps to AccessDenied, with no box shown.
    if (top == IniMode)
        return Profile::writeString(subKey, valueName, textOf(value), topKey) ? Registry::Error::Success
                                                                              : Registry::Error::AccessDenied;

    const Registry::Hive hive = *Registry::hiveFromHandle(static_cast<quint32>(top));
    // The key path is created before any value is set, so setString and setBinary write into a key
    // that exists.
    const qint32 status = Registry::createKey(hive, subKey);
    if (status != Registry::Error::Success) {
        showWriteFailure();
        return status;
    }
    // Text goes through textOf, so a Bool passed with type "S" is stored as "True" or "False".
    if (text)
        return Registry::setString(hive, subKey, valueName, textOf(value));
    // The 16-bit Boolean: all bits set for true.
    return Registry::setBinary(hive, subKey, valueName, QByteArray(2, value.toBool() ? '\xFF' : '\0'));
}

QString readProductValue(const QString& valueName, const QString& subKey)
{
    QVariant result;
    // The status is ignored. On a missing key, a missing value or any error, result keeps its
    // empty default, so the caller gets "".
    fReadValue(QStringLiteral("HKLM"), productKeyPath(subKey), valueName, QStringLiteral("S"), QString(), result);
    return result.toString();
}

qint32 writeProductValue(const QString& valueName, const QString& value, const QString& subKey)
{
    // Returns fWriteValue's status. When key creation failed, the box has already been shown.
    return fWriteValue(QStringLiteral("HKLM"), productKeyPath(subKey), valueName, QStringLiteral("S"), value);
}

QString productValueNotWritten(const QString& valueName, const QString& subKey)
{
    // An example: ("Version", "Collector") names "Collector\Version"; an empty sub key names the
    // value alone.
    return QStringLiteral("The registry value %1 could not be written.")
        .arg(subKey.isEmpty() ? valueName : subKey + QLatin1Char('\\') + valueName);
}
