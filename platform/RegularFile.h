#pragma once

#include <cstdint>
#include <string>

// A file opened for reading only when it is a regular file. It is opened
// without blocking, so that a FIFO (which would wait for a writer for ever)
// or a device is refused at once, before anything is read from it. Uses no
// Qt, so that any thread may use it.
class RegularFile {
public:
    enum class Problem { None, Missing, Folder, NotRegular, Unreadable };

    explicit RegularFile(const std::string& path);
    ~RegularFile();

    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    Problem problem() const { return m_problem; }
    // The system's text for an Unreadable file ("Permission denied").
    std::string error() const;

    // Of an open file (problem() is None).
    int fd() const { return m_fd; }
    std::uint64_t size() const { return m_size; }

private:
    int m_fd = -1;
    std::uint64_t m_size = 0;
    Problem m_problem = Problem::None;
    int m_errno = 0;
};
