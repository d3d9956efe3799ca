#include "textbox/text_mime.h"

#include <algorithm>
#include <chrono>

#include "convert.h"
#include "runtime_keys.h"

namespace formrt::qt {

namespace {

const QString plainTextFormat = QStringLiteral("text/plain");
const QString utf8TextFormat = QStringLiteral("text/plain;charset=utf-8");
const QString x11Utf8Format = QStringLiteral("UTF8_STRING");

bool isUtf8Text(const QString& format) { return format.compare(utf8TextFormat, Qt::CaseInsensitive) == 0; }

// A read that failed sooner than this was refused, not left unanswered.
constexpr std::chrono::milliseconds refusedWithin{250};

// The bytes of the dropped text under the first of its names that gives them: UTF-8 by its
// MIME name, by its X11 name (GTK offers both on Wayland), else plain text. A compositor may
// list a name it cannot deliver (mutter 43 hands over only the names the source offered
// before its drag began, and closes the pipe for a name added after): the next name is
// asked for while the failed reads came back at once; a source that does not answer is not
// waited for again.
QByteArray bytesOf(const QMimeData& mime)
{
    const QStringList formats = mime.formats();
    QStringList names;
    const auto utf8 = std::find_if(formats.begin(), formats.end(), isUtf8Text);
    if (utf8 != formats.end()) names << *utf8;
    if (formats.contains(x11Utf8Format)) names << x11Utf8Format;
    if (names.isEmpty() || formats.contains(plainTextFormat)) names << plainTextFormat;
    const auto started = std::chrono::steady_clock::now();
    QByteArray bytes;
    for (const QString& name : names) {
        bytes = mime.data(name);
        if (!bytes.isNull() || std::chrono::steady_clock::now() - started >= refusedWithin) break;
    }
    return bytes;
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
