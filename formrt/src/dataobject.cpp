#include "formrt/dataobject.h"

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
    held_[knownFormat(format)] = value.toString();
}

Value DataObject::GetData(const Value& format) const
{
    const Long f = knownFormat(format);
    if (auto it = held_.find(f); it != held_.end()) return it->second;
    if (offers_ && offers_(f)) return read_(f);
    raise(ErrorCode::InvalidArgument, "the data holds nothing in clipboard format " + std::to_string(f));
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
    if (!hasFormat(ClipboardFormats::Text)) return std::nullopt;
    return GetData(ClipboardFormats::Text).toString();
}

}  // namespace formrt
