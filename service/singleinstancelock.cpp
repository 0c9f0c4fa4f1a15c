#include "singleinstancelock.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

SingleInstanceLock::~SingleInstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString SingleInstanceLock::lockFilePath()
{
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty() && QFileInfo(runtimeDir).isDir())
        return runtimeDir + QStringLiteral("/quorl_socket.lock");
    // The temporary folder is shared by all users: one lock file per user.
    return QDir::tempPath() + QStringLiteral("/quorl_socket-%1.lock").arg(::getuid());
}

bool SingleInstanceLock::tryLock()
{
    // Close-on-exec keeps the companion program from inheriting the lock.
    const QByteArray path = QFile::encodeName(lockFilePath());
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0)
        return false;
    return ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
}
