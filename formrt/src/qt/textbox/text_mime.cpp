#include "textbox/text_mime.h"

#include <algorithm>

#include "convert.h"
#include "runtime_keys.h"

namespace formrt::qt {

namespace {

const QString plainTextFormat = QStringLiteral("text/plain");
const QString utf8TextFormat = QStringLiteral("text/plain;charset=utf-8");

bool isUtf8Text(const QString& format) { return format.compare(utf8TextFormat, Qt::CaseInsensitive) == 0; }

// The bytes of the dropped text: the UTF-8 format where it is offered, else plain text.
QByteArray bytesOf(const QMimeData& mime)
{
    const QStringList formats = mime.formats();
    const auto utf8 = std::find_if(formats.begin(), formats.end(), isUtf8Text);
    return mime.data(utf8 != formats.end() ? *utf8 : plainTextFormat);
}

// As textOf, in UTF-8. Sound UTF-8 goes on as it came: a trip through the toolkit's
// UTF-16 and back would hold a large text three times more before the box takes it.
// Decoding drops a leading byte order mark, so text that has one takes that trip.
std::optional<String> utf8TextOf(const QMimeData& mime)
{
    const QByteArray bytes = bytesOf(mime);
    if (bytes.isNull()) return std::nullopt;
    if (bytes.isValidUtf8() && !bytes.startsWith("\xEF\xBB\xBF")) return String(bytes.constData(), size_t(bytes.size()));
    return toUtf8(QString::fromUtf8(bytes));
}

}  // namespace

bool offersText(const QMimeData& mime)
{
    const QStringList formats = mime.formats();
    return std::any_of(formats.begin(), formats.end(),
                       [](const QString& f) { return f == plainTextFormat || isUtf8Text(f); });
}

std::optional<QString> textOf(const QMimeData& mime)
{
    const QByteArray bytes = bytesOf(mime);
    if (bytes.isNull()) return std::nullopt;
    return QString::fromUtf8(bytes);
}

DataObject dataOf(const QMimeData* mime)
{
    return DataObject::offered(
        runtime,
        [mime](Long format) { return mime && format == ClipboardFormats::Text && offersText(*mime); },
        [mime](Long) { return utf8TextOf(*mime); });
}

void offerText(QMimeData& mime, const QString& text)
{
    mime.setText(text);
    mime.setData(utf8TextFormat, text.toUtf8());
}

}  // namespace formrt::qt
