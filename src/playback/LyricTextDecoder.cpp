#include "LyricTextDecoder.h"

#include <QByteArray>
#include <QStringDecoder>

#include <uchardet.h>

#include <memory>
#include <type_traits>

namespace LyricTextDecoder {

namespace {

// The encoding uchardet names for the bytes; empty when it has no answer.
QByteArray detectedEncoding(QByteArrayView bytes)
{
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, decltype(&uchardet_delete)> detector(
        uchardet_new(), &uchardet_delete);
    if (!detector || uchardet_handle_data(detector.get(), bytes.data(), size_t(bytes.size())) != 0)
        return {};
    uchardet_data_end(detector.get());
    return QByteArray(uchardet_get_charset(detector.get()));
}

// uchardet's names follow iconv's; Qt's converters (ICU) know them but for Korean "UHC", which
// ICU calls by its Windows code page.
QByteArray converterName(const QByteArray &detected)
{
    if (detected.compare("UHC", Qt::CaseInsensitive) == 0)
        return QByteArrayLiteral("windows-949");
    return detected;
}

} // namespace

std::optional<QString> decode(QByteArrayView bytes)
{
    // Stateless: a sequence cut short by the end of the file is an error and goes, rather than
    // waiting in the decoder for bytes that never come.
    constexpr auto stateless = QStringDecoder::Flag::Stateless;
    // The mark itself is skipped. FF FE 00 00 is taken as UTF-32's mark, not as UTF-16's and a NUL.
    if (const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*marked, stateless);
        return QString(decoder.decode(bytes));
    }
    QStringDecoder utf8(QStringDecoder::Utf8, stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;

    const QByteArray detected = detectedEncoding(bytes);
    if (detected.isEmpty())
        return std::nullopt;
    QStringDecoder decoder(converterName(detected).constData(), stateless);
    if (!decoder.isValid())
        return std::nullopt;
    return QString(decoder.decode(bytes));
}

} // namespace LyricTextDecoder
