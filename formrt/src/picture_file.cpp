// Reads a picture file whole. Only a regular file is opened, and never in a way that can
// block, so a pipe or a device named as a picture is refused at once. LoadPicture reads
// through here too, and hands back the picture it made before for the same bytes.
#include "formrt/error.h"
#include "formrt/picture.h"
#include "picture_read.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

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
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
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

// A picture file opened for reading: looked at first, then opened and checked again.
struct OpenedFile {
    FileDescriptor fd;
    struct stat opened{};
};

using Step = std::function<void(detail::ReadStep)>;

void checkName(const std::string& path)
{
    if (path.empty() || baseName(path).empty())
        raise(ErrorCode::FileNotFound, (path.empty() ? std::string("(no name)") : path) + ": names no file");
}

// Look before opening: opening a device or a pipe can block or have effects of its own.
struct stat look(const std::string& path)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0)
        failToReach(path, errno);
    checkRegular(path, st);
    return st;
}

OpenedFile openLooked(const std::string& path, const struct stat& before, const Step& step)
{
    const std::string name = baseName(path);
    OpenedFile file;
    file.fd = FileDescriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.fd.get() < 0)
        failToReach(path, errno);
    struct stat& opened = file.opened;
    if (::fstat(file.fd.get(), &opened) != 0)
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
        step(detail::ReadStep::Opened);
    return file;
}

// Reads the whole of an opened file from its start.
std::vector<std::uint8_t> readOpened(const std::string& path, const OpenedFile& file, const Step& step)
{
    // One byte more than the size tells a file that grew. A read of a regular file stops
    // short only at its end, so one that leaves that byte unfilled has met the end: the
    // usual file takes a single read.
    const std::size_t expected = std::size_t(file.opened.st_size);
    std::vector<std::uint8_t> bytes(expected + 1);
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(file.fd.get(), bytes.data() + got, bytes.size() - got, off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            raise(ErrorCode::FileAccess, baseName(path) + ": the file cannot be read (" + std::strerror(errno) + ")");
        if (n == 0)
            break;
        got += std::size_t(n);
        if (got == expected)
            break;
    }
    if (step)
        step(detail::ReadStep::Read);

    struct stat after{};
    if (got != expected || ::fstat(file.fd.get(), &after) != 0 || !sameFile(file.opened, after))
        failChanged(path);
    bytes.resize(expected);
    return bytes;
}

OpenedFile openPictureFile(const std::string& path, const Step& step)
{
    checkName(path);
    const struct stat before = look(path);
    if (step)
        step(detail::ReadStep::Looked);
    return openLooked(path, before, step);
}

}  // namespace

namespace detail {

std::vector<std::uint8_t> readPictureFile(const std::string& path, const std::function<void(ReadStep)>& step)
{
    return readOpened(path, openPictureFile(path, step), step);
}

}  // namespace detail

std::vector<std::uint8_t> readPictureFile(const std::string& path)
{
    return detail::readPictureFile(path, {});
}

namespace {

PngDecoder& pngDecoder()
{
    static PngDecoder decoder;
    return decoder;
}

PictureImage decoded(const PictureImage& png)
{
    PictureImage image = png;
    image.argb = pngDecoder()(image);
    image.png.clear();
    image.encoding = PictureImage::Encoding::Pixels;
    return image;
}

Picture withPixels(const Picture& picture)
{
    const auto isPng = [](const PictureImage& i) { return i.encoding == PictureImage::Encoding::Png; };
    if (picture.empty() || !pngDecoder() ||
        (!isPng(picture.image()) && std::none_of(picture.larger().begin(), picture.larger().end(), isPng)))
        return picture;
    std::vector<PictureImage> larger;
    for (const PictureImage& l : picture.larger()) larger.push_back(isPng(l) ? decoded(l) : l);
    return Picture(picture.kind(), isPng(picture.image()) ? decoded(picture.image()) : picture.image(),
                   std::move(larger));
}

// The last pictures loaded, newest first. A program may load the same file on every mouse
// move; while its bytes stay the same it gets the same picture back, so nothing is decoded
// again and the toolkit keeps the pointer it made from it.
//
// The file is read at every call, and cheaply: the file last read stays open, and while
// the path still names it and nothing about it has changed since it was opened (its
// change time moves with every write, rename, truncation or change of permissions), it is
// read again from its start instead of being opened anew. Anything else opens the path
// again, with all the checks of a first read.
class LoadedPictures {
public:
    Picture load(const std::string& path)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        auto it = std::find_if(loaded_.begin(), loaded_.end(), [&](const Loaded& l) { return l.path == path; });
        std::optional<OpenedFile> file;
        if (it != loaded_.end() && it->file)
            file = std::exchange(it->file, std::nullopt);  // closed if this load fails

        checkName(path);
        const struct stat now = look(path);
        if (file && !(now.st_dev == file->opened.st_dev && now.st_ino == file->opened.st_ino &&
                      now.st_ctim.tv_sec == file->opened.st_ctim.tv_sec &&
                      now.st_ctim.tv_nsec == file->opened.st_ctim.tv_nsec))
            file.reset();
        if (!file)
            file = openLooked(path, now, {});
        std::vector<std::uint8_t> bytes = readOpened(path, *file, {});

        if (it != loaded_.end() && it->bytes == bytes) {
            it->file = std::move(file);
            std::rotate(loaded_.begin(), it, it + 1);
            return loaded_.front().picture;
        }
        if (it != loaded_.end())
            loaded_.erase(it);
        Picture picture = withPixels(parsePicture(bytes, baseName(path)));
        if (loaded_.size() == kept)
            loaded_.pop_back();
        loaded_.insert(loaded_.begin(), {path, std::move(bytes), picture, std::move(file)});
        return picture;
    }

private:
    static constexpr std::size_t kept = 4;  // the programs load one or two files
    struct Loaded {
        std::string path;
        std::vector<std::uint8_t> bytes;
        Picture picture;
        std::optional<OpenedFile> file;
    };
    std::mutex mutex_;
    std::vector<Loaded> loaded_;
};

}  // namespace

void setPngDecoder(PngDecoder decoder)
{
    pngDecoder() = std::move(decoder);
}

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
