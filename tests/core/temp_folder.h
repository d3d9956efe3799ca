#pragma once
// A fresh folder of the test's own under the system's temporary folder, removed with all
// it holds at the end.
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

class TempFolder {
public:
    explicit TempFolder(const std::string& stem)
    {
        std::random_device seed;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::filesystem::path p =
                std::filesystem::temp_directory_path() / (stem + "-" + std::to_string(seed()));
            std::error_code error;
            if (std::filesystem::create_directory(p, error)) {
                // The reader's messages and the programs use '/' between folders everywhere.
                path_ = p.generic_string();
                return;
            }
        }
        throw std::runtime_error("no temporary folder could be made");
    }
    ~TempFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
