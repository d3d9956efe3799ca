// Reads a picture file whole. Only a regular file is opened, and never in a way that can
// block, so a pipe or a device named as a picture is refused at once.
#include "formrt/error.h"
#include "formrt/picture.h"
#include "picture_read.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace formrt {
namespace {

std::string baseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return "the current folder";
    return slash == 0 ? "/" : path.substr(0, slash);
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { ::close(fd_); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

[[noreturn]] void failToReach(const std::string& path, int error)
{
    const std::string name = baseName(path);
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        raise(ErrorCode::FileNotFound, name + ": file not found in " + folderOf(path));
    case EACCES:
    case EPERM:
        raise(ErrorCode::FileAccess, name + ": no permission to read the file");
    default:
        raise(ErrorCode::FileAccess, name + ": the file cannot be opened (" + std::strerror(error) + ")");
    }
}

void checkRegular(const std::string& path, const struct stat& st)
{
    const std::string name = baseName(path);
    if (S_ISDIR(st.st_mode))
        raise(ErrorCode::FileAccess, name + ": is a folder, not a picture file");
    if (!S_ISREG(st.st_mode))
        raise(ErrorCode::FileAccess, name + ": is not a regular file (a device, pipe or socket), so it is not read");
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

[[noreturn]] void failChanged(const std::string& path)
{
    raise(ErrorCode::FileAccess, baseName(path) + ": the file changed while it was being read; try again");
}

}  // namespace

namespace detail {

std::vector<std::uint8_t> readPictureFile(const std::string& path, const std::function<void(ReadStep)>& step)
{
    const std::string name = baseName(path);
    if (path.empty() || name.empty())
        raise(ErrorCode::FileNotFound, (path.empty() ? std::string("(no name)") : path) + ": names no file");

    // Look before opening: opening a device or a pipe can block or have effects of its own.
    struct stat before{};
    if (::stat(path.c_str(), &before) != 0)
        failToReach(path, errno);
    checkRegular(path, before);
    if (step)
        step(ReadStep::Looked);

    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        failToReach(path, errno);
    const FileDescriptor file(fd);

    struct stat opened{};
    if (::fstat(fd, &opened) != 0)
        failToReach(path, errno);
    checkRegular(path, opened);  // replaced between the look and the open
    if (opened.st_dev != before.st_dev || opened.st_ino != before.st_ino)
        failChanged(path);
    if (opened.st_size == 0)
        raise(ErrorCode::InvalidPicture, name + ": the file is empty");
    if (std::uint64_t(opened.st_size) > maxPictureFileSize)
        raise(ErrorCode::InvalidPicture, name + ": the file has " + std::to_string(opened.st_size) +
                                             " bytes; a picture file may have at most " +
                                             std::to_string(maxPictureFileSize));
    if (step)
        step(ReadStep::Opened);

    // One byte more than the size tells a file that grew.
    const std::size_t expected = std::size_t(opened.st_size);
    std::vector<std::uint8_t> bytes(expected + 1);
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            raise(ErrorCode::FileAccess, name + ": the file cannot be read (" + std::strerror(errno) + ")");
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    if (step)
        step(ReadStep::Read);

    struct stat after{};
    if (got != expected || ::fstat(fd, &after) != 0 || !sameFile(opened, after))
        failChanged(path);
    bytes.resize(expected);
    return bytes;
}

}  // namespace detail

std::vector<std::uint8_t> readPictureFile(const std::string& path)
{
    return detail::readPictureFile(path, {});
}

namespace {

// The last pictures loaded, newest first. A program may load the same file on every mouse
// move; while its bytes stay the same it gets the same picture back, so nothing is decoded
// again and the toolkit keeps the pointer it made from it. The file is read every time.
class LoadedPictures {
public:
    Picture load(const std::string& path)
    {
        std::vector<std::uint8_t> bytes = readPictureFile(path);
        const std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = loaded_.begin(); it != loaded_.end(); ++it) {
            if (it->path != path)
                continue;
            if (it->bytes == bytes) {
                std::rotate(loaded_.begin(), it, it + 1);
                return loaded_.front().picture;
            }
            loaded_.erase(it);
            break;
        }
        Picture picture = parsePicture(bytes, baseName(path));
        if (loaded_.size() == kept)
            loaded_.pop_back();
        loaded_.insert(loaded_.begin(), {path, std::move(bytes), picture});
        return picture;
    }

private:
    static constexpr std::size_t kept = 4;  // the programs load one or two files
    struct Loaded {
        std::string path;
        std::vector<std::uint8_t> bytes;
        Picture picture;
    };
    std::mutex mutex_;
    std::vector<Loaded> loaded_;
};

}  // namespace

Picture LoadPicture(const std::string& path)
{
    std::string native = path;
    for (char& ch : native)
        if (ch == '\\')
            ch = '/';
    static LoadedPictures loaded;
    return loaded.load(native);
}

}  // namespace formrt
