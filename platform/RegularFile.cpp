/*
 * Opens the path first and then asks fstat about the descriptor, so that type and size belong to
 * the very file that will be read.
 */
#include "platform/RegularFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RegularFile::RegularFile(const std::string& path)
{
    m_fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (m_fd < 0) {
        // Kept at once, as later calls may overwrite errno.
        m_errno = errno;
        m_problem = m_errno == ENOENT || m_errno == ENOTDIR ? Problem::Missing : Problem::Unreadable;
        return;
    }
    struct stat info {};
    if (::fstat(m_fd, &info) != 0) {
        m_errno = errno;
        m_problem = Problem::Unreadable;
    } else if (S_ISDIR(info.st_mode)) {
        m_problem = Problem::Folder;
    } else if (!S_ISREG(info.st_mode)) {
        m_problem = Problem::NotRegular;
    } else {
        m_size = static_cast<std::uint64_t>(info.st_size);
    }
}

RegularFile::~RegularFile()
{
    // A refused folder or device keeps its descriptor open until here.
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string RegularFile::error() const
{
    return std::strerror(m_errno);
}
