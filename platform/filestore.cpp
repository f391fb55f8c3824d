#include "platform/filestore.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Closes the descriptor when the scope ends, whatever way it ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() { release(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int fd() const { return m_fd; }
    // Closes now and reports the failure: on some file systems the last write shows up here.
    int release()
    {
        if (m_fd < 0)
            return 0;
        const int result = ::close(m_fd);
        m_fd = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

int writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        size -= written;
    }
    return 0;
}

void syncDirectory(const QByteArray &file)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(QFile::decodeName(file)).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

namespace FileStore {

Contents read(const QString &path)
{
    Contents result;
    const QByteArray name = QFile::encodeName(path);
    // Without O_NONBLOCK, opening a named pipe waits for a writer that never comes.
    Descriptor file(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.fd() < 0) {
        if (errno != ENOENT)
            result = {true, {}, systemError(errno)};
        return result;
    }
    result.exists = true;
    struct stat status {};
    if (::fstat(file.fd(), &status) != 0) {
        result.error = systemError(errno);
        return result;
    }
    if (S_ISDIR(status.st_mode)) {
        result.error = systemError(EISDIR);
        return result;
    }
    if (!S_ISREG(status.st_mode)) {
        result.error = QStringLiteral("不是普通文件");
        return result;
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(status.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.fd(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            result.error = systemError(errno);
            return result;
        }
        if (got == 0)
            break;
        bytes.append(buffer, got);
    }
    result.bytes = bytes;
    return result;
}

QString replace(const QString &path, QByteArrayView bytes, Keep keep)
{
    // A link keeps pointing where it did: the file it names is the one replaced.
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(info.isSymLink() ? info.symLinkTarget() : path);

    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = target + ".new-" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        // The process's umask applies, as it would to a file created in place.
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return systemError(errno);
    }
    if (fd < 0)
        return systemError(EEXIST);
    Descriptor file(fd);

    struct stat old {};
    int error = 0;
    if (::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(file.fd(), old.st_mode & 07777);
    error = writeAll(file.fd(), bytes.data(), bytes.size());
    // The rename must not reach the disk before the data does, or a crash leaves an empty file.
    if (!error && keep == Keep::ThroughSystemCrash && ::fsync(file.fd()) != 0)
        error = errno;
    if (const int closeError = file.release(); !error)
        error = closeError;
    if (!error && ::rename(temporary.constData(), target.constData()) != 0)
        error = errno;
    if (error) {
        ::unlink(temporary.constData());
        return systemError(error);
    }
    if (keep == Keep::ThroughSystemCrash)
        syncDirectory(target);
    return {};
}

} // namespace FileStore
