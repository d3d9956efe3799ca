/*
 * Holds clipboard data by format, either set directly or fetched from a source through two
 * callbacks. Reads look in the held data first and ask the source only when the format is missing
 * there. GetData hands fetched data straight on, while receive keeps it, so later reads no longer
 * reach the source.
 */
#include "formrt/dataobject.h"

#include <utility>

#include "formrt/error.h"
#include "runtime_keys.h"

namespace formrt {

Long DataObject::knownFormat(const Value& format)
{
    if (format.isEmpty()) raise(ErrorCode::InvalidArgument, "a clipboard format is required");
    const Long f = format.toLong();
    if (f != ClipboardFormats::Text)
        raise(ErrorCode::InvalidArgument, "clipboard format " + std::to_string(f) + " is not supported");
    return f;
}

void DataObject::SetData(const Value& value, const Value& format)
{
    held_[knownFormat(format)] = value.text();
}

Value DataObject::GetData(const Value& format) const
{
    const Long f = knownFormat(format);
    // The text is shared with the value handed out, not copied.
    if (auto it = held_.find(f); it != held_.end()) return it->second;
    if (offers_ && offers_(f)) {
        if (auto data = read_(f)) return std::move(*data);
        raise(ErrorCode::InvalidArgument, "the data in clipboard format " + std::to_string(f) + " did not arrive");
    }
    raise(ErrorCode::InvalidArgument, "the data holds nothing in clipboard format " + std::to_string(f));
}

// Unlike GetData, this reports a failed fetch as false instead of raising, and it does not limit
// the format to Text.
bool DataObject::receive(RuntimeKey, Long format)
{
    if (held_.count(format)) return true;
    if (!offers_ || !offers_(format)) return false;
    auto data = read_(format);
    if (!data) return false;
    held_[format] = std::move(*data);
    return true;
}

DataObject DataObject::offered(RuntimeKey, Offers offers, Reader read)
{
    DataObject d;
    d.offers_ = std::move(offers);
    d.read_ = std::move(read);
    return d;
}

bool DataObject::hasFormat(Long format) const
{
    return held_.count(format) != 0 || (offers_ && offers_(format));
}

std::optional<String> DataObject::text() const
{
    // An offer may still fail to arrive, so GetData can raise here even after hasFormat said yes.
    if (!hasFormat(ClipboardFormats::Text)) return std::nullopt;
    return GetData(ClipboardFormats::Text).toString();
}

}  // namespace formrt
