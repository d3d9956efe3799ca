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

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

// What the reader asks of the file system, the same on every system: what a path names
// (looked at without reading it), a file opened for reading, and reads at an offset.
struct FileFacts {
    enum Type { Regular, Folder, Other } type = Other;
    std::uint64_t device = 0, id = 0, size = 0;
    // When the contents last changed, and when anything about the file did (a write, a
    // rename, new permissions): two numbers each, compared whole.
    std::int64_t modified[2] = {}, changed[2] = {};
};

// Why a path could not be reached.
struct Failure {
    enum Kind { NotFound, Denied, Other } kind = Other;
    std::string text;  // the system's words, for Other
};

#ifdef _WIN32

std::wstring widePath(const std::string& path)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, path.data(), int(path.size()), nullptr, 0);
    std::wstring wide(std::size_t(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, path.data(), int(path.size()), wide.data(), n);
    return wide;
}

Failure failureOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
        return {Failure::NotFound, {}};
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return {Failure::Denied, {}};
    default: break;
    }
    char text[256] = {};
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                   sizeof text, nullptr);
    std::string said(text, n);
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == '.')) said.pop_back();
    return {Failure::Other, said.empty() ? "error " + std::to_string(error) : said};
}

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(HANDLE h) : h_(h) {}
    ~FileDescriptor()
    {
        if (valid())
            CloseHandle(h_);
    }
    FileDescriptor(FileDescriptor&& other) noexcept : h_(std::exchange(other.h_, INVALID_HANDLE_VALUE)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        std::swap(h_, other.h_);
        return *this;
    }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE get() const { return h_; }

private:
    HANDLE h_ = INVALID_HANDLE_VALUE;
};

bool factsOf(const FileDescriptor& file, FileFacts& facts, Failure& failure)
{
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO basic{};
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        facts = {};  // a device, a pipe or a console
        return true;
    }
    if (!GetFileInformationByHandle(file.get(), &info) ||
        !GetFileInformationByHandleEx(file.get(), FileBasicInfo, &basic, sizeof basic)) {
        failure = failureOf(GetLastError());
        return false;
    }
    facts.type = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileFacts::Folder : FileFacts::Regular;
    facts.device = info.dwVolumeSerialNumber;
    facts.id = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    facts.size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    facts.modified[0] = basic.LastWriteTime.QuadPart;
    facts.changed[0] = basic.ChangeTime.QuadPart;
    return true;
}

// Opens with the given access; a folder too (the look tells it from a file).
bool openPath(const std::string& path, DWORD access, FileDescriptor& file, Failure& failure)
{
    // The device and pipe namespaces are refused by name: opening one may have effects.
    if (path.rfind("//./", 0) == 0 || path.rfind("//?/", 0) == 0) {
        file = FileDescriptor();
        return true;
    }
    file = FileDescriptor(CreateFileW(widePath(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) {
        failure = failureOf(GetLastError());
        return false;
    }
    return true;
}

bool lookAt(const std::string& path, FileFacts& facts, Failure& failure)
{
    FileDescriptor file;
    if (!openPath(path, FILE_READ_ATTRIBUTES, file, failure))
        return false;
    if (!file.valid()) {
        facts = {};
        return true;
    }
    return factsOf(file, facts, failure);
}

bool openForReading(const std::string& path, FileDescriptor& file, Failure& failure)
{
    if (!openPath(path, GENERIC_READ, file, failure))
        return false;
    if (!file.valid()) {
        failure = {Failure::Other, "not a file"};
        return false;
    }
    return true;
}

// Bytes read at `offset`, 0 at the end, -1 on a failure.
long long readAt(const FileDescriptor& file, std::uint8_t* into, std::size_t n, std::uint64_t offset, Failure& failure)
{
    OVERLAPPED at{};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(offset >> 32);
    DWORD got = 0;
    const DWORD ask = DWORD(std::min<std::size_t>(n, 1u << 30));
    if (!ReadFile(file.get(), into, ask, &got, &at)) {
        const DWORD error = GetLastError();
        if (error == ERROR_HANDLE_EOF)
            return 0;
        failure = failureOf(error);
        return -1;
    }
    return got;
}

#else

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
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
    bool valid() const { return fd_ >= 0; }
    int get() const { return fd_; }

private:
    int fd_ = -1;
};

Failure failureOf(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return {Failure::NotFound, {}};
    case EACCES:
    case EPERM:
        return {Failure::Denied, {}};
    default:
        return {Failure::Other, std::strerror(error)};
    }
}

FileFacts factsFrom(const struct stat& st)
{
    FileFacts facts;
    facts.type = S_ISDIR(st.st_mode) ? FileFacts::Folder : S_ISREG(st.st_mode) ? FileFacts::Regular : FileFacts::Other;
    facts.device = std::uint64_t(st.st_dev);
    facts.id = std::uint64_t(st.st_ino);
    facts.size = std::uint64_t(st.st_size);
    facts.modified[0] = st.st_mtim.tv_sec;
    facts.modified[1] = st.st_mtim.tv_nsec;
    facts.changed[0] = st.st_ctim.tv_sec;
    facts.changed[1] = st.st_ctim.tv_nsec;
    return facts;
}

bool lookAt(const std::string& path, FileFacts& facts, Failure& failure)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        failure = failureOf(errno);
        return false;
    }
    facts = factsFrom(st);
    return true;
}

bool factsOf(const FileDescriptor& file, FileFacts& facts, Failure& failure)
{
    struct stat st{};
    if (::fstat(file.get(), &st) != 0) {
        failure = failureOf(errno);
        return false;
    }
    facts = factsFrom(st);
    return true;
}

// Never blocks, even on a pipe or a device swapped in after the look.
bool openForReading(const std::string& path, FileDescriptor& file, Failure& failure)
{
    file = FileDescriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.valid()) {
        failure = failureOf(errno);
        return false;
    }
    return true;
}

long long readAt(const FileDescriptor& file, std::uint8_t* into, std::size_t n, std::uint64_t offset, Failure& failure)
{
    for (;;) {
        const ssize_t got = ::pread(file.get(), into, n, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            failure = failureOf(errno);
        return got;
    }
}

#endif

[[noreturn]] void failToReach(const std::string& path, const Failure& failure)
{
    const std::string name = baseName(path);
    switch (failure.kind) {
    case Failure::NotFound:
        raise(ErrorCode::FileNotFound, name + ": file not found in " + folderOf(path));
    case Failure::Denied:
        raise(ErrorCode::FileAccess, name + ": no permission to read the file");
    case Failure::Other: break;
    }
    raise(ErrorCode::FileAccess, name + ": the file cannot be opened (" + failure.text + ")");
}

void checkRegular(const std::string& path, const FileFacts& facts)
{
    const std::string name = baseName(path);
    if (facts.type == FileFacts::Folder)
        raise(ErrorCode::FileAccess, name + ": is a folder, not a picture file");
    if (facts.type != FileFacts::Regular)
        raise(ErrorCode::FileAccess, name + ": is not a regular file (a device, pipe or socket), so it is not read");
}

bool sameFile(const FileFacts& a, const FileFacts& b)
{
    return a.device == b.device && a.id == b.id && a.size == b.size && a.modified[0] == b.modified[0] &&
           a.modified[1] == b.modified[1] && a.changed[0] == b.changed[0] && a.changed[1] == b.changed[1];
}

[[noreturn]] void failChanged(const std::string& path)
{
    raise(ErrorCode::FileAccess, baseName(path) + ": the file changed while it was being read; try again");
}

// A picture file opened for reading: looked at first, then opened and checked again.
struct OpenedFile {
    FileDescriptor fd;
    FileFacts opened;
};

using Step = std::function<void(detail::ReadStep)>;

void checkName(const std::string& path)
{
    if (path.empty() || baseName(path).empty())
        raise(ErrorCode::FileNotFound, (path.empty() ? std::string("(no name)") : path) + ": names no file");
}

// Look before opening: opening a device or a pipe can block or have effects of its own.
FileFacts look(const std::string& path)
{
    FileFacts facts;
    Failure failure;
    if (!lookAt(path, facts, failure))
        failToReach(path, failure);
    checkRegular(path, facts);
    return facts;
}

OpenedFile openLooked(const std::string& path, const FileFacts& before, const Step& step)
{
    const std::string name = baseName(path);
    OpenedFile file;
    Failure failure;
    if (!openForReading(path, file.fd, failure))
        failToReach(path, failure);
    FileFacts& opened = file.opened;
    if (!factsOf(file.fd, opened, failure))
        failToReach(path, failure);
    checkRegular(path, opened);  // replaced between the look and the open
    if (opened.device != before.device || opened.id != before.id)
        failChanged(path);
    if (opened.size == 0)
        raise(ErrorCode::InvalidPicture, name + ": the file is empty");
    if (opened.size > maxPictureFileSize)
        raise(ErrorCode::InvalidPicture, name + ": the file has " + std::to_string(opened.size) +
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
    const std::size_t expected = std::size_t(file.opened.size);
    std::vector<std::uint8_t> bytes(expected + 1);
    std::size_t got = 0;
    while (got < bytes.size()) {
        Failure failure;
        const long long n = readAt(file.fd, bytes.data() + got, bytes.size() - got, got, failure);
        if (n < 0)
            raise(ErrorCode::FileAccess, baseName(path) + ": the file cannot be read (" + failure.text + ")");
        if (n == 0)
            break;
        got += std::size_t(n);
        if (got == expected)
            break;
    }
    if (step)
        step(detail::ReadStep::Read);

    FileFacts after;
    Failure failure;
    if (got != expected || !factsOf(file.fd, after, failure) || !sameFile(file.opened, after))
        failChanged(path);
    bytes.resize(expected);
    return bytes;
}

OpenedFile openPictureFile(const std::string& path, const Step& step)
{
    checkName(path);
    const FileFacts before = look(path);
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
// again, with all the checks of a first read. (Not on Windows: there an open file keeps
// its name from being deleted or replaced.)
class LoadedPictures {
public:
    Picture load(const std::string& path)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        auto it = std::find_if(loaded_.begin(), loaded_.end(), [&](const Loaded& l) { return l.path == path; });
        std::optional<OpenedFile> file;
#ifndef _WIN32
        if (it != loaded_.end() && it->file)
            file = std::exchange(it->file, std::nullopt);  // closed if this load fails
#endif

        checkName(path);
        const FileFacts now = look(path);
        if (file && !(now.device == file->opened.device && now.id == file->opened.id &&
                      now.changed[0] == file->opened.changed[0] && now.changed[1] == file->opened.changed[1]))
            file.reset();
        if (!file)
            file = openLooked(path, now, {});
        std::vector<std::uint8_t> bytes = readOpened(path, *file, {});

#ifdef _WIN32
        // A file held open, even shared, cannot be deleted or replaced on Windows until it
        // is closed: it is opened anew at every load there.
        file.reset();
#endif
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
