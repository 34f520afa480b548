#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

// The registry of the suite: one text file per top-level key ("hive") in the
// folder named by ORVANE_REGISTRY (default /var/lib/orvane/registry):
// HKLM.reg, HKU.reg, HKCC.reg, HKCR.reg, HKDD.reg and HKCU.reg. Without
// ORVANE_REGISTRY, HKCU.reg lives in $XDG_CONFIG_HOME/orvane/registry
// (default ~/.config/orvane/registry), since it belongs to the user.
//
// A hive file is what the registry editor exports, in UTF-8:
//
//   Windows Registry Editor Version 5.00
//   <blank line>
//   [HKEY_LOCAL_MACHINE\Software\Tessivar Software\Orvane]
//   "Name"="text"            (\ and " escaped as \\ and \")
//   "Flag"=hex:ff,ff         (binary)
//   <blank line after every key>
//
// Reading also takes CR LF line ends, a byte-order mark, "@=" default values,
// dword:, hex(N): and continued hex lines. Key paths and value names compare
// without regard to case and keep the case they were first written with.
// A key exists when it has a section or lies above one.
//
// Writers lock HIVE.reg.lock, re-read the hive under the lock, apply their
// change and rename a complete new file into place, so readers never see
// half a file and two processes changing one hive lose neither change.
// Operations return Windows error codes.
namespace Registry {

// The predefined key handles, as the Windows registry numbers them.
enum class Hive : quint32 {
    ClassesRoot = 0x80000000,
    CurrentUser = 0x80000001,
    LocalMachine = 0x80000002,
    Users = 0x80000003,
    CurrentConfig = 0x80000005,
    DynData = 0x80000006,
};

namespace Error {
constexpr qint32 Success = 0;
constexpr qint32 FileNotFound = 2; // no such key or value
constexpr qint32 AccessDenied = 5; // the hive cannot be written
constexpr qint32 InvalidData = 13; // an import file that is no registry file
constexpr qint32 DiskFull = 112;
constexpr qint32 BadPathname = 161; // a key path with an empty component
constexpr qint32 MoreData = 234;    // a buffer too small
constexpr qint32 IoFailed = 1016;   // any other failure to read or write a hive
} // namespace Error

// Value types, numbered as the Windows registry numbers them.
enum Type : quint32 {
    None = 0,
    String = 1,
    ExpandString = 2,
    Binary = 3,
    Dword = 4,
    MultiString = 7,
    Qword = 11,
};

struct Value {
    QString name; // "" is the key's default value
    quint32 type = String;
    QString text;    // String and ExpandString
    QByteArray data; // every other type

    bool isText() const { return type == String || type == ExpandString; }
    // The data as a query through the ANSI interface returns it: a text in
    // Windows-1252 followed by one NUL, other types as stored.
    QByteArray bytes() const;
};

// An opened key: the values it held when it was opened.
class Key {
public:
    QString path() const { return m_path; }
    const QList<Value>& values() const { return m_values; }
    const Value* value(const QString& name) const; // nullptr when missing

private:
    friend qint32 openKey(Hive hive, const QString& path, Key* key);
    QString m_path;
    QList<Value> m_values;
};

std::optional<Hive> hiveFromHandle(quint32 handle);
// "HKEY_LOCAL_MACHINE" and so on.
QString rootName(Hive hive);
// The file that holds a hive.
QString hiveFile(Hive hive);

// Why the file of a hive cannot be read ("The registry file ... cannot be
// read: it is not a regular file"); nothing when it can, or is missing. A
// FIFO, a device or a folder in a hive's place is refused at once, never
// waited on; a link to a regular file is read as that file.
std::optional<QString> readProblem(Hive hive);

// The variables a program started from this one needs so that it reads the
// same hives: ORVANE_REGISTRY when it is set, else none.
QList<QPair<QString, QString>> childEnvironment();

// Opens a key below the top key ("" is the top key itself): 0, or 2 when the
// key does not exist. key, when given, receives the key's values.
qint32 openKey(Hive hive, const QString& path, Key* key = nullptr);

// Creates a key and every missing key above it; 0 when it exists afterwards.
qint32 createKey(Hive hive, const QString& path);

// Stores a value, creating the key path when missing.
qint32 setValue(Hive hive, const QString& path, const Value& value);
qint32 setString(Hive hive, const QString& path, const QString& name, const QString& text);
qint32 setBinary(Hive hive, const QString& path, const QString& name, const QByteArray& data);

// 0, or 2 when the value or key does not exist.
qint32 deleteValue(Hive hive, const QString& path, const QString& name);
// Deletes a key and every key below it.
qint32 deleteKey(Hive hive, const QString& path);

// The text of a string value; nullopt when the key or value is missing or
// the value holds no text.
std::optional<QString> readString(Hive hive, const QString& path, const QString& name);

// Merges a registry file into the hives, as "regedit /S file" does: its keys
// and values are added or replaced; [-KEY] deletes a key and "Name"=- a value.
// The file must begin with "Windows Registry Editor Version 5.00" or
// "REGEDIT4"; keys of an unknown top-level key are skipped.
qint32 importFile(const QString& regFile);

// A key of a registry file and the values it sets.
struct FileKey {
    Hive hive = Hive::LocalMachine;
    QString path;
    QList<Value> values;
};

// Reads a registry file without merging it: the keys of known top-level
// keys that it sets, in file order (deletions left out). 0, 2 when the file
// is missing, 5 when it cannot be read, 13 when it is no registry file.
qint32 readFile(const QString& regFile, QList<FileKey>* keys);

} // namespace Registry
