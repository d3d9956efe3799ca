// Replays every input the fuzzer kept, and every input that once made it fail: each must
// parse or raise the runtime's error, and nothing else.
#include "formrt/error.h"
#include "formrt/picture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Adds every file it replays to the caller's count. A folder that does not exist adds nothing and
// is no failure here.
void replay(const std::filesystem::path& folder, std::size_t& count)
{
    if (!std::filesystem::is_directory(folder))
        return;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().filename().string().starts_with("."))
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        // Names the file in the message of any check that fails below.
        SCOPED_TRACE(entry.path().string());
        try {
            const formrt::Picture p = formrt::parsePicture(bytes, entry.path().filename().string());
            const formrt::PictureImage& im = p.image();
            // This also rules out an empty picture: with a width of 0 no hotX satisfies both
            // bounds.
            EXPECT_TRUE(im.hotX >= 0 && im.hotX < im.width && im.hotY >= 0 && im.hotY < im.height);
            if (im.encoding == formrt::PictureImage::Encoding::Pixels) {
                EXPECT_EQ(im.argb.size(), std::size_t(im.width) * std::size_t(im.height));
            }
        } catch (const formrt::RuntimeError& e) {
            // Only RuntimeError is caught. Any other exception leaves the loop and fails the test,
            // with the remaining files not replayed.
            EXPECT_EQ(e.code(), formrt::ErrorCode::InvalidPicture) << e.what();
        }
        ++count;
    }
}

}  // namespace

TEST(PictureReplay, FuzzCorpusAndCrashers)
{
    std::size_t count = 0;
    replay(FORMRT_FUZZ_DIR "/corpus", count);
    replay(FORMRT_FUZZ_DIR "/crashers", count);
    // Without this check the test would pass having replayed nothing, for instance when both
    // folders are missing.
    EXPECT_GT(count, 0u) << "no corpus found in " FORMRT_FUZZ_DIR;
}
