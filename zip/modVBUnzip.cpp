/*
 * Extracts named members of a zip archive below a target folder through libzip and POSIX calls on
 * folder descriptors. UnzipMembers first resolves every name to an index and a stored path and
 * refuses link members. Only then does it make and open the target, open each member (asking for a
 * password when it is encrypted) and hand it to writeMember. writeMember walks the folder part
 * with openFolderOf, one openat per component relative to the previous descriptor, writes into a
 * fresh file from createTemporary and renames that file over the final name. Archive and
 * Descriptor close their handles on every return path, and g_passwordRefused is the only state
 * kept across calls.
 */
#include "zip/modVBUnzip.h"

#include "platform/Ansi.h"
#include "platform/Folders.h"
#include "platform/MessageBox.h"
#include "zip/MemberName.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QRandomGenerator>

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace {

// Passwords longer than this many characters are cut, not refused.
const int MaxPasswordLength = 256;

// Once a password has been refused, it stays refused for the program run.
bool g_passwordRefused = false;

// One member to extract, resolved before anything is written: index is the libzip entry index and
// path is what memberPath made of the name.
struct Member {
    zip_uint64_t index = 0;
    QString name; // as asked for
    QString path; // below the target, "/" separated
};

QString zipErrorText(zip_error_t* error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

// Turns a bare libzip error code, such as the one zip_open reports, into its text.
QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = zipErrorText(&error);
    zip_error_fini(&error);
    return text;
}

QString systemErrorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Owns a zip_t and discards it on scope exit; copying is deleted so the handle is never discarded
// twice.
class Archive {
public:
    explicit Archive(zip_t* archive)
        : m_archive(archive) { }
    ~Archive()
    {
        if (m_archive)
            zip_discard(m_archive);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;
    zip_t* get() const { return m_archive; }

private:
    zip_t* m_archive;
};

// Owns one file descriptor, with -1 for none; reset closes the held one before taking a new one,
// and release hands it over without closing it.
class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd) { }
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

bool isLinkMember(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return false;
    // For a member made on Unix, the upper 16 bits of the external attributes carry the file mode,
    // so the type bits are tested there; members from other systems, or whose attributes cannot be
    // read, never count as links.
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

std::optional<zip_int64_t> locate(zip_t* archive, const QString& name)
{
    // Flags 0 ask for an exact, case-sensitive match of the whole stored name.
    zip_int64_t index = zip_name_locate(archive, name.toUtf8().constData(), 0);
    // Names given with backslashes are tried again with slashes, so "docs\a.txt" finds a member
    // stored as "docs/a.txt".
    if (index < 0 && name.contains(QLatin1Char('\\'))) {
        QString slashed = name;
        slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
        index = zip_name_locate(archive, slashed.toUtf8().constData(), 0);
    }
    if (index < 0)
        return std::nullopt;
    return index;
}

// Opens the folder of a member below the target, making missing folders.
// A component that exists as a link is refused, never followed.
int openFolderOf(int target, const QStringList& folders, QString* why)
{
    // Works on a duplicate of target, so the caller's descriptor stays open when current is
    // advanced or closed.
    Descriptor current(::fcntl(target, F_DUPFD_CLOEXEC, 0));
    for (const QString& folder : folders) {
        const QByteArray part = QFile::encodeName(folder);
        // EEXIST is accepted because the folder, or something else of that name, may already be
        // there; what it is gets checked next.
        if (::mkdirat(current.get(), part.constData(), Folders::Shared) != 0 && errno != EEXIST) {
            *why = QStringLiteral("the folder %1 cannot be made: %2").arg(folder, systemErrorText(errno));
            return -1;
        }
        struct stat status { };
        // This check gives the refusal its own message; O_NOFOLLOW on the openat below also
        // refuses a link put there after the check.
        if (::fstatat(current.get(), part.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISLNK(status.st_mode)) {
            *why = QStringLiteral("%1 in the target folder is a link, which is not followed").arg(folder);
            return -1;
        }
        // O_DIRECTORY makes a plain file of that name fail instead of being opened as a folder.
        const int next = ::openat(current.get(), part.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            *why = QStringLiteral("the folder %1 cannot be opened: %2").arg(folder, systemErrorText(errno));
            return -1;
        }
        current.reset(next);
    }
    // With no folders, the result is the duplicate of target itself; the caller takes ownership
    // either way.
    return current.release();
}

// A new file beside the member's place, under a name no one else uses.
int createTemporary(int folder, const QString& base, QByteArray* name)
{
    // Names look like ".a.txt.1f3a0c92.part", with eight random hex digits; O_EXCL makes a name
    // already taken fail with EEXIST, which only leads to another try, up to 100.
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = QFile::encodeName(QStringLiteral(".%1.%2.part")
                                      .arg(base)
                                      .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        const int fd = ::openat(folder, name->constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Any error other than EEXIST returns at once, with errno still set for the caller's
        // message.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    // After 100 taken names, errno is set so the caller reports a name clash.
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, const char* data, zip_int64_t size)
{
    // write may take fewer bytes than asked; the loop advances by what was written and retries on
    // EINTR, so only a real error stops it.
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Copies an opened member into a temporary file and renames it into place.
bool writeMember(zip_file_t* file, int target, const QString& path, QString* why)
{
    // The path "docs/a.txt" splits into the folders ["docs"] and the base "a.txt"; a path without
    // "/" leaves folders empty and the file goes straight into the target.
    QStringList folders = path.split(QLatin1Char('/'));
    const QString base = folders.takeLast();
    const Descriptor folder(openFolderOf(target, folders, why));
    if (folder.get() < 0)
        return false;

    QByteArray temporary;
    Descriptor out(createTemporary(folder.get(), base, &temporary));
    if (out.get() < 0) {
        *why = QStringLiteral("a file cannot be written in its folder: ") + systemErrorText(errno);
        return false;
    }
    // Every failure after the temporary file exists goes through discard: the descriptor is closed
    // first (a no-op once released), then the file is unlinked, so no ".part" file stays behind.
    const auto discard = [&](const QString& reason) {
        *why = reason;
        out.reset();
        ::unlinkat(folder.get(), temporary.constData(), 0);
        return false;
    };
    char buffer[65536];
    for (;;) {
        const zip_int64_t got = zip_fread(file, buffer, sizeof buffer);
        if (got < 0)
            return discard(zipErrorText(zip_file_get_error(file)));
        if (got == 0)
            break;
        if (!writeAll(out.get(), buffer, got))
            return discard(systemErrorText(errno));
    }
    // close is checked because a delayed write error may only show there; release comes first so
    // Descriptor does not close the descriptor a second time.
    if (::close(out.release()) != 0)
        return discard(systemErrorText(errno));
    // Renaming within one folder replaces an existing file of the final name in one step, so that
    // name shows either the old file or the complete new one.
    if (::renameat(folder.get(), temporary.constData(), folder.get(), QFile::encodeName(base).constData()) != 0)
        return discard(QStringLiteral("%1 cannot take its place: %2").arg(base, systemErrorText(errno)));
    return true;
}

// The password of an encrypted member: asked through the input box until a
// first refusal, then refused unasked.
// The answer goes to the library one byte per character, at most 256 of them.
std::optional<QByteArray> askPassword()
{
    // Once refused, no prompt appears for the rest of the run, even in later UnzipMembers calls.
    if (g_passwordRefused)
        return std::nullopt;
    const QString answer = MessageBox::input(PasswordPrompt, QString());
    if (answer.isEmpty()) {
        g_passwordRefused = true;
        return std::nullopt;
    }
    // At most MaxPasswordLength characters are kept before the conversion to the bytes the library
    // takes.
    return Ansi::fromUnicode(answer.left(MaxPasswordLength));
}

} // namespace

ZipResult UnzipMembers(const QString& archivePath, const QString& targetFolder, const QStringList& names)
{
    // The last element is the spare, so ["a.txt", ""] gives a count of 1, while [""] and an empty
    // list give 0.
    const qsizetype count = names.isEmpty() ? 0 : names.size() - 1;
    if (count > MaxUnzipNames)
        return ZipResult::failure(QStringLiteral("%1 member names were given for %2; at most %3 can be extracted at once.")
                                      .arg(count)
                                      .arg(archivePath)
                                      .arg(MaxUnzipNames));
    // Nothing to extract succeeds without opening the archive.
    if (count == 0)
        return ZipResult::success();

    const auto failed = [&archivePath](const QString& member, const QString& why) {
        return ZipResult::failure(QStringLiteral("The member %1 of the archive %2 cannot be extracted: %3")
                                      .arg(member, archivePath, why));
    };

    int openError = 0;
    const Archive archive(zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &openError));
    if (!archive.get())
        return ZipResult::failure(QStringLiteral("The archive %1 cannot be opened: %2")
                                      .arg(archivePath, zipErrorText(openError)));

    // Every name is found and checked before anything is written.
    QList<Member> members;
    // A failure in this loop returns before the target folder is made, so nothing on disk changes.
    for (qsizetype i = 0; i < count; ++i) {
        const QString& name = names.at(i);
        const std::optional<zip_int64_t> index = locate(archive.get(), name);
        if (!index)
            return failed(name, QStringLiteral("the archive holds no such member"));
        QString why;
        const std::optional<QString> path = memberPath(name, &why);
        if (!path)
            return failed(name, why);
        if (isLinkMember(archive.get(), zip_uint64_t(*index)))
            return failed(name, QStringLiteral("the member is a symbolic link"));
        members.append({zip_uint64_t(*index), name, *path});
    }

    // From here on, errors without a cause tied to one member are reported against the first
    // member.
    if (!Folders::make(targetFolder))
        return failed(members.first().name, QStringLiteral("the target folder %1 cannot be made").arg(targetFolder));
    const Descriptor target(::open(QFile::encodeName(targetFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (target.get() < 0)
        return failed(members.first().name, QStringLiteral("the target folder %1 cannot be opened: %2").arg(targetFolder, systemErrorText(errno)));

    // The first encrypted member fills password and later ones reuse it, so a call asks at most
    // once.
    std::optional<QByteArray> password;
    for (const Member& member : members) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), member.index, 0, &stat) != 0)
            return failed(member.name, zipErrorText(zip_get_error(archive.get())));
        zip_file_t* file = nullptr;
        // A member counts as encrypted only when libzip marks the method as valid and it is not
        // ZIP_EM_NONE; all other members are opened plainly.
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
            if (!password)
                password = askPassword();
            if (!password)
                return failed(member.name, QStringLiteral("the member is encrypted and no password was given"));
            file = zip_fopen_index_encrypted(archive.get(), member.index, 0, password->constData());
        } else {
            file = zip_fopen_index(archive.get(), member.index, 0);
        }
        if (!file)
            return failed(member.name, zipErrorText(zip_get_error(archive.get())));
        QString why;
        const bool written = writeMember(file, target.get(), member.path, &why);
        // The member is closed whether or not writing succeeded; a failure stops the extraction
        // and leaves the members already written in place.
        zip_fclose(file);
        if (!written)
            return failed(member.name, why);
    }
    return ZipResult::success();
}
