// Whole writes: every byte reaches the file, at its position or at an offset, and a device that
// takes no more bytes fails them with ENOSPC.
#include "platform/fileio.h"
#include "testsupport/tempdir.h"

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

TEST(FileIoWriteAll, WritesEveryByteAtThePositionAndAtAnOffset)
{
    const TestTempDir dir;
    const std::string path = dir.File("whole.bin");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    std::string bytes(3 * 1024 * 1024 + 7, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>('a' + i % 26);
    EXPECT_EQ(FileIoWriteAll(fd, bytes.data(), bytes.size()), 0);
    EXPECT_EQ(FileIoWriteAllAt(fd, "XYZ", 3, 5), 0);
    EXPECT_EQ(FileIoClose(fd), 0);
    bytes.replace(5, 3, "XYZ");
    EXPECT_EQ(TestReadFile(path), bytes);
}

TEST(FileIoWriteAll, AFullDeviceFailsWithNoSpace)
{
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        GTEST_SKIP() << "no /dev/full here";
    const std::string bytes(4096, 'x');
    errno = 0;
    EXPECT_EQ(FileIoWriteAll(fd, bytes.data(), bytes.size()), -1);
    EXPECT_EQ(errno, ENOSPC);
    ::close(fd);
}
