#pragma once
// The picture file reader with a hook between its steps, so tests can change the file while
// it is being read. Only the reader and its tests include this.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace formrt::detail {

enum class ReadStep { Looked, Opened, Read };

std::vector<std::uint8_t> readPictureFile(const std::string& path,
                                          const std::function<void(ReadStep)>& step);

}  // namespace formrt::detail
