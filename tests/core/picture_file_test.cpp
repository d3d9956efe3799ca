// The picture file reader on real files of every kind the file system offers, and
// LoadPicture on the programs' own picture files.
#include "picture_builder.h"
#include "temp_folder.h"

#include "../../formrt/src/picture_read.h"
#include "formrt/error.h"
#include "formrt/picture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <filesystem>
#include <iterator>
#include <memory>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace picture_test;
using formrt::ErrorCode;
using formrt::RuntimeError;

namespace {

// Runs the picture file reader and LoadPicture on real files in a fresh folder: a good icon, paths
// that lead to no regular file, files of a wrong size, a file without permission, files changed
// during the read, and the programs' own pictures. A test makes its files through TempDir, runs
// the read in readOutcome, and compares the text that describe makes of the result. Outside
// Windows, reads that might block or need fewer rights go through inChild, which sends that text
// back over a pipe. Tests that change a file act from the ReadStep callback, at a fixed point of
// the read.
class TempDir {
public:
    TempDir() : folder_("picture-test"), path_(folder_.path())
    {
#ifndef _WIN32
        ::chmod(path_.c_str(), 0755);  // reachable by the unprivileged user of the permission test
#endif
    }
    // Only joins the names and creates nothing, so it also serves for paths that must not exist.
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // The stream is a temporary, so the file is flushed and closed at the end of that statement
    // and can be read as soon as the path is returned. An existing file of the name is replaced.
    std::string write(const std::string& name, const Bytes& bytes) const
    {
        std::ofstream(file(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        return file(name);
    }
    const std::string& path() const { return path_; }

private:
    // Must stay declared before path_: members are built in this order, and path_ is copied from
    // the folder's path. The folder is removed with its files when the TempDir goes.
    TempFolder folder_;
    std::string path_;
};

// The code and message mean something only when threw is true.
struct Outcome {
    bool threw = false;
    ErrorCode code{};
    std::string message;
};

// Catches RuntimeError alone; another exception passes through to the caller.
Outcome readOutcome(const std::function<void()>& f)
{
    Outcome o;
    try {
        f();
    } catch (const RuntimeError& e) {
        o = {true, e.code(), e.what()};
    }
    return o;
}

#ifndef _WIN32
// Runs `f` in a child process that is killed if it takes longer than two seconds, so a read
// that blocks fails the test instead of hanging it. Returns what the child reported.
std::string inChild(const std::function<std::string()>& f)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "pipe failed";
    // The pipe is made before the fork so that both processes hold its ends. Each then closes the
    // end it does not use.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::alarm(2);
        // The child leaves through _exit, which runs no destructors or exit handlers. Otherwise it
        // would remove the temporary folder the parent still uses and go on with the parent's
        // tests.
        const std::string out = f();
        if (::write(fds[1], out.data(), out.size()) < 0)
            ::_exit(2);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[512];
    ssize_t n;
    // The read returns 0 once no process holds the write end, which is why the parent closed its
    // own copy first. Reading comes before waitpid so that a long report cannot fill the pipe and
    // leave both sides waiting.
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, std::size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child stopped by the alarm ends by SIGALRM and comes out here, so the text returned
    // matches no expected message.
    if (WIFSIGNALED(status))
        return "child ended by signal " + std::to_string(WTERMSIG(status)) + " (blocked?)";
    return out;
}
#endif

// Gives the error number, a space and the message, as in "75 locked.ico: no permission to read the
// file".
std::string describe(const Outcome& o)
{
    if (!o.threw)
        return "no error";
    return std::to_string(int(o.code)) + " " + o.message;
}

// One 8-bit image: 22 bytes of headers, 40 of bitmap header, 1024 of palette, 1024 of pixels and
// 128 of mask, 2238 bytes in all.
const Bytes goodIcon = icon(plainBitmap(32, 32, 8));

}  // namespace

TEST(PictureFile, ReadsAGoodFileWhole)
{
    TempDir dir;
    const std::string path = dir.write("good.ico", goodIcon);
    EXPECT_EQ(formrt::readPictureFile(path), goodIcon);
    const formrt::Picture p = formrt::LoadPicture(path);
    EXPECT_EQ(p.image().width, 32);
    // The image is named after the file alone, without its folder.
    EXPECT_EQ(p.image().name, "good.ico");
}

TEST(PictureFile, BackslashSeparatesFolders)
{
    // The programs build their paths as App.Path & "\" & a name.
    TempDir dir;
    dir.write("good.ico", goodIcon);
    EXPECT_EQ(formrt::LoadPicture(dir.path() + "\\good.ico").image().width, 32);
    const Outcome o = readOutcome([&] { formrt::LoadPicture(dir.path() + "\\missing.ico"); });
    // rfind with position 0 can match only at the start, so this asks whether the message begins
    // with the text. The other tables of cases use the same check.
    EXPECT_EQ(o.message.rfind("missing.ico: file not found in " + dir.path(), 0), 0u) << o.message;
}

#ifndef _WIN32
TEST(PictureFile, RefusesWhatIsNotAReadablePictureFile)
{
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("folder.ico").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(dir.file("fifo.ico").c_str(), 0644), 0);
    // The target is never made, so the link exists but leads nowhere and must count as a file not
    // found.
    ASSERT_EQ(::symlink(dir.file("nowhere.ico").c_str(), dir.file("dangling.ico").c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("folder.ico").c_str(), dir.file("linked-folder.ico").c_str()), 0);
    dir.write("empty.ico", {});
    dir.write("plain.txt", {'h', 'i'});
    {
        // One byte over the limit: 4194304 + 1 = 4194305, the number the expected message names.
        // Only the size is set, so no data is written.
        const int fd = ::open(dir.file("huge.ico").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(formrt::maxPictureFileSize) + 1), 0);  // sparse
        ::close(fd);
    }
    // Binding the socket is what creates its file in the folder. The descriptor stays open until
    // all cases have run.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sockPath = dir.file("socket.ico");
    // Strictly less, because strcpy also writes the closing zero into this fixed array. A very
    // long temporary path stops the test here.
    ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, sockPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    // A path that goes through a plain file, plain.txt/missing.ico, is expected to give the same
    // error as one through a folder that does not exist. A link is judged by what it leads to.
    struct Case {
        std::string path;
        ErrorCode code;
        std::string message;  // the whole message after the name, or its start
    } cases[] = {
        {dir.file("missing.ico"), ErrorCode::FileNotFound, "missing.ico: file not found in " + dir.path()},
        {"picture-test-missing.ico", ErrorCode::FileNotFound, "picture-test-missing.ico: file not found in the current folder"},
        {dir.file("no-folder/missing.ico"), ErrorCode::FileNotFound, "missing.ico: file not found in "},
        {dir.file("plain.txt/missing.ico"), ErrorCode::FileNotFound, "missing.ico: file not found in "},
        {dir.file("dangling.ico"), ErrorCode::FileNotFound, "dangling.ico: file not found"},
        {dir.file("folder.ico"), ErrorCode::FileAccess, "folder.ico: is a folder, not a picture file"},
        {dir.file("linked-folder.ico"), ErrorCode::FileAccess, "linked-folder.ico: is a folder"},
        {dir.path() + "/", ErrorCode::FileNotFound, dir.path() + "/: names no file"},
        {"", ErrorCode::FileNotFound, "(no name): names no file"},
        {dir.file("fifo.ico"), ErrorCode::FileAccess, "fifo.ico: is not a regular file"},
        {sockPath, ErrorCode::FileAccess, "socket.ico: is not a regular file"},
        {"/dev/null", ErrorCode::FileAccess, "null: is not a regular file"},
        {"/dev/zero", ErrorCode::FileAccess, "zero: is not a regular file"},
        {dir.file("empty.ico"), ErrorCode::InvalidPicture, "empty.ico: the file is empty"},
        {dir.file("huge.ico"), ErrorCode::InvalidPicture, "huge.ico: the file has 4194305 bytes; a picture file may have at most 4194304"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // In a child, so that a read that blocks (a pipe without a writer) fails instead of hanging.
        const std::string got = inChild([&] { return describe(readOutcome([&] { formrt::LoadPicture(c.path); })); });
        const std::string want = std::to_string(int(c.code)) + " " + c.message;
        EXPECT_EQ(got.rfind(want, 0), 0u) << got;
    }
    ::close(sock);
}

TEST(PictureFile, RefusesAFileWithoutReadPermission)
{
    TempDir dir;
    const std::string path = dir.write("locked.ico", goodIcon);
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    // Runs in a child because the rights given up cannot be taken back, and the test process still
    // has to remove the folder. Groups go first and the user last, since after setuid the process
    // may no longer change its groups.
    const std::string got = inChild([&] {
        // The superuser reads any file, so the reader runs as an unprivileged user.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            return std::string("cannot drop privileges");
        return describe(readOutcome([&] { formrt::LoadPicture(path); }));
    });
    EXPECT_EQ(got, "75 locked.ico: no permission to read the file");
}
#else
TEST(PictureFile, RefusesWhatIsNotAReadablePictureFile)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("folder.ico"));
    dir.write("empty.ico", {});
    dir.write("plain.txt", {'h', 'i'});
    {
        std::ofstream(dir.file("huge.ico"), std::ios::binary) << 'x';
        // The stream above has closed the file with its one byte; this stretches it to one byte
        // over the limit.
        std::filesystem::resize_file(dir.file("huge.ico"), formrt::maxPictureFileSize + 1);
    }
    // Held open with no sharing: another program has it locked.
    const HANDLE locked = CreateFileA(dir.write("locked.ico", goodIcon).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    // Without the lock the file would simply load, and the case for locked.ico would test nothing.
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    struct Case {
        std::string path;
        ErrorCode code;
        std::string message;  // the whole message after the name, or its start
    } cases[] = {
        {dir.file("missing.ico"), ErrorCode::FileNotFound, "missing.ico: file not found in " + dir.path()},
        {"picture-test-missing.ico", ErrorCode::FileNotFound, "picture-test-missing.ico: file not found in the current folder"},
        {dir.file("no-folder/missing.ico"), ErrorCode::FileNotFound, "missing.ico: file not found in "},
        {dir.file("folder.ico"), ErrorCode::FileAccess, "folder.ico: is a folder, not a picture file"},
        {dir.path() + "/", ErrorCode::FileNotFound, dir.path() + "/: names no file"},
        {"", ErrorCode::FileNotFound, "(no name): names no file"},
        {"NUL", ErrorCode::FileAccess, "NUL: is not a regular file"},
        {"//./pipe/picture-test", ErrorCode::FileAccess, "picture-test: is not a regular file"},
        {dir.file("locked.ico"), ErrorCode::FileAccess, "locked.ico: no permission to read the file"},
        {dir.file("empty.ico"), ErrorCode::InvalidPicture, "empty.ico: the file is empty"},
        {dir.file("huge.ico"), ErrorCode::InvalidPicture, "huge.ico: the file has 4194305 bytes; a picture file may have at most 4194304"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string got = describe(readOutcome([&] { formrt::LoadPicture(c.path); }));
        const std::string want = std::to_string(int(c.code)) + " " + c.message;
        EXPECT_EQ(got.rfind(want, 0), 0u) << got;
    }
    // Closed before dir goes out of scope, since Windows does not delete a file that is held open
    // without sharing.
    CloseHandle(locked);
}
#endif

TEST(PictureFile, RefusesAFileThatChangesWhileRead)
{
    using formrt::detail::ReadStep;
    TempDir dir;
    // Each case names the step at which its change is made. The icon has 2238 bytes, so cutting it
    // to 100 and adding four both contradict the size already taken.
    struct Case {
        const char* what;
        ReadStep when;
        std::function<void(const std::string&)> change;
    } cases[] = {
        {"replaced by another file after the look", ReadStep::Looked,
         [](const std::string& p) {
             // The new file holds the same bytes as the old one, so neither size nor content gives
             // the exchange away. The rename then puts it in place in one step.
             std::ofstream(p + ".new", std::ios::binary).write(reinterpret_cast<const char*>(goodIcon.data()), long(goodIcon.size()));
             std::filesystem::rename(p + ".new", p);
         }},
        {"cut short after its size was taken", ReadStep::Opened,
         [](const std::string& p) { std::filesystem::resize_file(p, 100); }},
        {"grown after its size was taken", ReadStep::Opened,
         [](const std::string& p) { std::ofstream(p, std::ios::app | std::ios::binary) << "more"; }},
        {"rewritten while read", ReadStep::Read,
         [](const std::string& p) {
             // Content and size stay as they were; only the time of the last write moves back, by
             // 365 days, so that time alone must reveal the rewrite.
             std::filesystem::last_write_time(p, std::filesystem::last_write_time(p) - std::chrono::hours(24 * 365));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, because the case before left the file changed.
        const std::string path = dir.write("changing.ico", goodIcon);
        const Outcome o = readOutcome([&] {
            formrt::detail::readPictureFile(path, [&](ReadStep step) {
                if (step == c.when)
                    c.change(path);
            });
        });
        EXPECT_EQ(describe(o), "75 changing.ico: the file changed while it was being read; try again");
    }
}

#ifndef _WIN32
TEST(PictureFile, RefusesAPipePutInPlaceAfterTheLook)
{
    using formrt::detail::ReadStep;
    TempDir dir;
    const std::string path = dir.write("swapped.ico", goodIcon);
    // Opening a pipe that has no writer normally waits for one. The child's time limit turns such
    // a wait into a failure, and the expected message requires the kind of file to be checked
    // again after the first look.
    const std::string got = inChild([&] {
        return describe(readOutcome([&] {
            formrt::detail::readPictureFile(path, [&](ReadStep step) {
                if (step == ReadStep::Looked && (::unlink(path.c_str()) != 0 || ::mkfifo(path.c_str(), 0644) != 0))
                    throw std::runtime_error("cannot swap");
            });
        }));
    });
    EXPECT_EQ(got, "75 swapped.ico: is not a regular file (a device, pipe or socket), so it is not read");
}
#endif

TEST(PictureFile, ProgramsOwnPictures)
{
    const std::string root = FORMRT_SOURCE_DIR;
    const Bytes dayroster = formrt::readPictureFile(root + "/dayroster/Drag1pg.ico");
    // The two programs carry byte for byte the same icon.
    EXPECT_EQ(formrt::readPictureFile(root + "/dragbutton/Drag1pg.ico"), dayroster);

    const formrt::Picture drag = formrt::LoadPicture(root + "/dayroster/Drag1pg.ico");
    EXPECT_EQ(drag.kind(), formrt::PictureKind::Icon);
    EXPECT_EQ(drag.image().width, 32);
    EXPECT_EQ(drag.image().height, 32);
    EXPECT_EQ(drag.image().encoding, formrt::PictureImage::Encoding::Pixels);

    const formrt::Picture pencil = formrt::LoadPicture(root + "/mousepaint/pencil.cur");
    const formrt::PictureImage& im = pencil.image();
    EXPECT_EQ(pencil.kind(), formrt::PictureKind::Cursor);
    EXPECT_EQ(im.width, 32);
    EXPECT_EQ(im.height, 32);
    // The hot spot is on the pencil's point, at the bottom left: opaque and dark.
    EXPECT_LT(im.hotX, 4);
    EXPECT_GT(im.hotY, 27);
    // Rows follow each other from the top, so pixel (x, y) of this 32-pixel image is at y * 32 +
    // x. The at() call throws if the hot spot lies outside the image.
    const std::uint32_t tip = im.argb.at(std::size_t(im.hotY) * 32 + std::size_t(im.hotX));
    EXPECT_GE(tip >> 24, 128u);
    // Dark means that red, green and blue average less than 100 of 255.
    EXPECT_LT(((tip >> 16) & 0xFF) + ((tip >> 8) & 0xFF) + (tip & 0xFF), 3u * 100u);

    // Both hold the picture at 48 and 64 too, for the pointer at 1.5 and 2; the pencil
    // points with its tip at each size (tools/draw-pictures gives 1,46 and 1,61).
    for (const formrt::Picture* p : {&drag, &pencil}) {
        // The 32-pixel picture is image() itself; larger() holds just the other two, the smaller
        // first.
        ASSERT_EQ(p->larger().size(), 2u);
        EXPECT_EQ(p->larger()[0].width, 48);
        EXPECT_EQ(p->larger()[0].height, 48);
        EXPECT_EQ(p->larger()[1].width, 64);
        EXPECT_EQ(p->larger()[1].height, 64);
    }
    // An icon points with its centre: 64 / 2 = 32.
    EXPECT_EQ(drag.larger()[1].hotX, 32);
    EXPECT_EQ(std::make_pair(pencil.larger()[0].hotX, pencil.larger()[0].hotY), std::make_pair(1, 46));
    EXPECT_EQ(std::make_pair(pencil.larger()[1].hotX, pencil.larger()[1].hotY), std::make_pair(1, 61));
    const formrt::PictureImage& big = pencil.larger()[1];
    // With the hot spot at 1,61 this is element 61 * 64 + 1 = 3905.
    const std::uint32_t bigTip = big.argb.at(std::size_t(big.hotY) * 64 + std::size_t(big.hotX));
    EXPECT_GE(bigTip >> 24, 128u);
}
