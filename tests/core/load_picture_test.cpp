// LoadPicture reads the file at every call and hands back the picture it made before while
// the bytes stay the same.
#include "picture_builder.h"
#include "temp_folder.h"

#include "formrt/error.h"
#include "formrt/picture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

using namespace picture_test;

namespace {

class LoadPictureReuse : public testing::Test {
protected:
    void SetUp() override
    {
        folder = std::make_unique<TempFolder>("load-picture");
        path = folder->path();
    }
    void TearDown() override { folder.reset(); }
    std::string write(const std::string& name, const Bytes& bytes)
    {
        std::ofstream(path + "/" + name, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        return path + "/" + name;
    }
    static Bytes pencil(std::uint32_t tip)
    {
        return cursor(bitmap(32, 32, 32, [&](int x, int y) { return x == 0 && y == 31 ? tip : 0xFF808080u; },
                             [](int, int) { return false; }),
                      0, 31);
    }
    std::unique_ptr<TempFolder> folder;
    std::string path;
};

TEST_F(LoadPictureReuse, SameBytesGiveTheSamePictureAndChangedBytesANewOne)
{
    const std::string file = write("pencil.cur", pencil(0xFF000000u));
    const formrt::Picture first = formrt::LoadPicture(file);
    EXPECT_TRUE(formrt::LoadPicture(file) == first);
    EXPECT_TRUE(formrt::LoadPicture(path + "\\pencil.cur") == first) << "the same file by the programs' path";

    // Same size, one pixel different.
    write("pencil.cur", pencil(0xFF0000FFu));
    const formrt::Picture changed = formrt::LoadPicture(file);
    EXPECT_FALSE(changed == first);
    EXPECT_EQ(changed.image().argb[31 * 32], 0xFF0000FFu);
    EXPECT_TRUE(formrt::LoadPicture(file) == changed);

    // Back to the first bytes: a picture of those, made anew.
    write("pencil.cur", pencil(0xFF000000u));
    const formrt::Picture again = formrt::LoadPicture(file);
    EXPECT_FALSE(again == changed);
    EXPECT_EQ(again.image().argb[31 * 32], 0xFF000000u);
}

TEST_F(LoadPictureReuse, TheFileIsReadAtEveryCall)
{
    const std::string file = write("pencil.cur", pencil(0xFF000000u));
    const formrt::Picture first = formrt::LoadPicture(file);
    ASSERT_EQ(std::remove(file.c_str()), 0);
    try {
        formrt::LoadPicture(file);
        FAIL() << "a removed file loaded";
    } catch (const formrt::RuntimeError& e) {
        EXPECT_EQ(e.code(), formrt::ErrorCode::FileNotFound);
    }
    // Damaged bytes fail at every call, not only the first.
    Bytes damaged = pencil(0xFF000000u);
    damaged[firstImageAt + BitCount] = 7;
    write("pencil.cur", damaged);
    for (int i = 0; i < 2; ++i)
        EXPECT_THROW(formrt::LoadPicture(file), formrt::RuntimeError) << "call " << i;
}

TEST_F(LoadPictureReuse, AReplacedFileIsReadAsItIsNow)
{
    // The loader keeps the file it read last open; whatever is done to the path, the next
    // load reads what the path names then.
    const struct {
        const char* how;
        bool rename;  // a new file put in its place, or the same file written again
        bool sameBytes;
    } cases[] = {{"renamed over, same bytes", true, true},
                 {"renamed over, other bytes", true, false},
                 {"rewritten, same bytes", false, true},
                 {"rewritten, other bytes", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const std::string file = write("pencil.cur", pencil(0xFF000000u));
        const formrt::Picture first = formrt::LoadPicture(file);
        ASSERT_TRUE(formrt::LoadPicture(file) == first);
        const Bytes next = pencil(c.sameBytes ? 0xFF000000u : 0xFF00FF00u);
        if (c.rename)
            std::filesystem::rename(write("new.cur", next), file);
        else
            write("pencil.cur", next);
        const formrt::Picture now = formrt::LoadPicture(file);
        EXPECT_EQ(now == first, c.sameBytes);
        EXPECT_EQ(now.image().argb[31 * 32], c.sameBytes ? 0xFF000000u : 0xFF00FF00u);
        EXPECT_TRUE(formrt::LoadPicture(file) == now);
    }
}

TEST_F(LoadPictureReuse, EachPathKeepsItsOwnPicture)
{
    const std::string a = write("a.cur", pencil(0xFF000000u));
    const std::string b = write("b.cur", pencil(0xFF000000u));
    const formrt::Picture fromA = formrt::LoadPicture(a), fromB = formrt::LoadPicture(b);
    EXPECT_FALSE(fromA == fromB);
    // Loading one between loads of the other keeps both.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(formrt::LoadPicture(a) == fromA);
        EXPECT_TRUE(formrt::LoadPicture(b) == fromB);
    }
}

}  // namespace
