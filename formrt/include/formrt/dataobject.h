#pragma once
// The data that travels with a drag and drop between programs, kept under clipboard
// formats. A dragged-over object reads nothing; a dropped one reads the other program's
// data once, at the drop, and keeps it: a drop whose data never comes is a failed drop.
#include <functional>
#include <map>
#include <optional>

#include "formrt/runtime_key.h"
#include "formrt/types.h"
#include "formrt/value.h"

namespace formrt {

// Clipboard formats the runtime knows.
namespace ClipboardFormats {
constexpr Long Text = 1;
}  // namespace ClipboardFormats

// Drop effects, summed in AllowedEffects.
namespace DropEffects {
constexpr Long None = 0;
constexpr Long Copy = 1;
constexpr Long Move = 2;
}  // namespace DropEffects

class DataObject {
public:
    // Keeps `value` under `format`, replacing what the format held.
    void SetData(const Value& value, const Value& format);
    // What the object holds under `format`; a format it does not hold is an error.
    Value GetData(const Value& format) const;

    // Runtime side -------------------------------------------------------------------

    // Data that another program offers: `offers` tells whether a format is there, `read`
    // fetches it, or gives nothing when no data came (the other program did not answer,
    // refused, or is gone), which is not the same as empty data. Both are called only
    // while the drop is delivered.
    using Offers = std::function<bool(Long format)>;
    using Reader = std::function<std::optional<String>(Long format)>;
    static DataObject offered(RuntimeKey, Offers offers, Reader read);

    bool hasFormat(Long format) const;
    // Reads an offered format into the object, once; false when it is not offered or its
    // data did not come.
    bool receive(RuntimeKey, Long format);
    // The text to offer to other programs, if the object holds text.
    std::optional<String> text() const;

private:
    static Long knownFormat(const Value& format);

    std::map<Long, SharedText> held_;
    Offers offers_;
    Reader read_;
};

}  // namespace formrt
