#include "LibraryCacheJson.h"

#include "JsonSupport.h"
#include "LibraryCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include <simdjson.h>

namespace {

// A compact JSON writer for the cache's fixed shapes, so the keys come out in their documented
// order (QJsonObject would sort them).
class JsonWriter
{
public:
    explicit JsonWriter(qsizetype reserve = 0) { m_bytes.reserve(reserve); }

    void beginArray() { m_bytes.append('['); m_first = true; }
    void endArray() { m_bytes.append(']'); }
    void beginObject()
    {
        if (!m_first)
            m_bytes.append(',');
        m_bytes.append('{');
        m_first = true;
    }
    void endObject() { m_bytes.append('}'); m_first = false; }

    void field(const char *name, const QString &text)
    {
        key(name);
        m_bytes.append('"');
        appendEscaped(text.toUtf8());
        m_bytes.append('"');
    }
    void field(const char *name, qint64 value)
    {
        key(name);
        m_bytes.append(QByteArray::number(value));
    }
    void field(const char *name, double value)
    {
        key(name);
        QByteArray text = QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
        // A whole number beyond the 64-bit integers, written out in digits, reads back as an
        // integer that fits nowhere; with an exponent it reads back as this same double.
        if (std::abs(value) >= 9223372036854775808.0 && !text.contains('e'))
            text = QByteArray::number(value, 'e', QLocale::FloatingPointShortest);
        m_bytes.append(text);
    }

    QByteArray take() { return std::move(m_bytes); }

private:
    void key(const char *name)
    {
        if (!m_first)
            m_bytes.append(',');
        m_first = false;
        m_bytes.append('"').append(name).append("\":");
    }

    void appendEscaped(const QByteArray &utf8)
    {
        static const char hex[] = "0123456789abcdef";
        for (const char c : utf8) {
            const auto byte = static_cast<unsigned char>(c);
            switch (c) {
            case '"': m_bytes.append("\\\""); break;
            case '\\': m_bytes.append("\\\\"); break;
            case '\b': m_bytes.append("\\b"); break;
            case '\f': m_bytes.append("\\f"); break;
            case '\n': m_bytes.append("\\n"); break;
            case '\r': m_bytes.append("\\r"); break;
            case '\t': m_bytes.append("\\t"); break;
            default:
                if (byte < 0x20)
                    m_bytes.append("\\u00").append(hex[byte >> 4]).append(hex[byte & 0xf]);
                else
                    m_bytes.append(c);
            }
        }
    }

    QByteArray m_bytes;
    bool m_first = true;
};

void writeSong(JsonWriter &writer, const CacheableSong &song)
{
    writer.beginObject();
    writer.field("title", song.title);
    writer.field("artist", song.artist);
    writer.field("album", song.album);
    writer.field("trackNumber", song.trackNumber);
    writer.field("year", song.year);
    writer.field("genre", song.genre);
    writer.field("duration", song.duration);
    writer.field("filePath", song.filePath);
    writer.field("coverImagePath", song.coverImagePath);
    writer.endObject();
}

// Reads "library.json" straight into songs, through simdjson's on-demand parser: the list is read
// at every start-up and can hold tens of thousands of entries. As strict as the app's other
// decoding: standard JSON only (valid UTF-8, no trailing text), every entry holds each key with a
// value of its type (null counts as missing), whole numbers are exact. Unknown keys are checked
// and skipped; of repeated keys the last one counts.
class SongListReader
{
public:
    std::optional<QList<Song>> read(const QByteArray &bytes, QString *error)
    {
        QList<Song> songs;
        if (readList(bytes, songs))
            return songs;
        *error = m_error;
        return std::nullopt;
    }

private:
    enum Field { Title, Artist, Album, TrackNumber, Year, Genre, Duration, FilePath, CoverImagePath, FieldCount };
    static constexpr std::string_view fieldNames[FieldCount] = {"title",    "artist",   "album",
                                                                "trackNumber", "year", "genre",
                                                                "duration", "filePath", "coverImagePath"};

    bool readList(const QByteArray &bytes, QList<Song> &songs)
    {
        // simdjson reads a few bytes past the end; copy only when the buffer has no room for that.
        simdjson::padded_string copy;
        simdjson::padded_string_view input;
        if (bytes.capacity() - bytes.size() >= qsizetype(simdjson::SIMDJSON_PADDING)) {
            input = simdjson::padded_string_view(bytes.constData(), size_t(bytes.size()), size_t(bytes.capacity()));
        } else {
            copy = simdjson::padded_string(bytes.constData(), size_t(bytes.size()));
            input = copy;
        }
        simdjson::ondemand::document document;
        if (const auto error = m_parser.iterate(input).get(document))
            return syntaxError(error);
        simdjson::ondemand::json_type type;
        if (const auto error = document.type().get(type))
            return syntaxError(error);
        if (type != simdjson::ondemand::json_type::array)
            return fail(QStringLiteral("The data couldn't be read because it isn't a JSON array."));
        simdjson::ondemand::array list;
        if (const auto error = document.get_array().get(list))
            return syntaxError(error);
        // Every entry opens a brace: counting them bounds the list without regrowing it.
        songs.reserve(std::count(bytes.cbegin(), bytes.cend(), '{'));
        qsizetype index = 0;
        for (auto element : list) {
            simdjson::ondemand::value entry;
            if (const auto error = element.get(entry))
                return syntaxError(error);
            CacheableSong song;
            if (!readSong(entry, song, index++))
                return false;
            songs.append(song.toSong());
        }
        // Anything but white space after the list is an error.
        if (!document.current_location().error())
            return fail(QStringLiteral("The data couldn't be read because it isn't in the correct format "
                                       "(garbage at the end of the document)."));
        return true;
    }

    bool readSong(simdjson::ondemand::value &entry, CacheableSong &song, qsizetype index)
    {
        simdjson::ondemand::object object;
        if (entry.get_object().get(object))
            return failEntry(index, QStringLiteral("is not an object"));
        bool seen[FieldCount] = {};
        for (auto member : object) {
            std::string_view key;
            if (const auto error = member.unescaped_key().get(key))
                return syntaxError(error);
            simdjson::ondemand::value value;
            if (const auto error = member.value().get(value))
                return syntaxError(error);
            const int field = fieldIndex(key);
            if (field < 0 ? !checkValue(value) : !readField(value, song, field, seen, index))
                return false;
        }
        for (int f = 0; f < FieldCount; ++f) {
            if (!seen[f])
                return failEntry(index, QStringLiteral("is missing the key \"%1\"").arg(name(f)));
        }
        // A cover is a file of the covers folder: a name that could lead elsewhere stands for none.
        if (!Song::isPlainCoverName(song.coverImagePath))
            song.coverImagePath = Song::defaultCover;
        return true;
    }

    static int fieldIndex(std::string_view key)
    {
        for (int f = 0; f < FieldCount; ++f) {
            if (key == fieldNames[f])
                return f;
        }
        return -1;
    }

    static QLatin1StringView name(int field)
    {
        return QLatin1StringView(fieldNames[field].data(), qsizetype(fieldNames[field].size()));
    }

    bool readField(simdjson::ondemand::value &value, CacheableSong &song, int field, bool *seen, qsizetype index)
    {
        simdjson::ondemand::json_type type;
        if (const auto error = value.type().get(type))
            return syntaxError(error);
        if (type == simdjson::ondemand::json_type::null) { // as good as missing
            bool isNull = false;
            if (const auto error = value.is_null().get(isNull); error || !isNull)
                return syntaxError(error ? error : simdjson::N_ATOM_ERROR);
            seen[field] = false;
            return true;
        }
        seen[field] = true;
        if (field == TrackNumber || field == Year || field == Duration) {
            if (type != simdjson::ondemand::json_type::number)
                return failEntry(index, QStringLiteral("\"%1\" is not a number").arg(name(field)));
            simdjson::ondemand::number number;
            if (const auto error = value.get_number().get(number))
                return syntaxError(error);
            if (field == Duration) {
                song.duration = number.as_double();
                return true;
            }
            const auto whole = wholeNumber(number);
            if (!whole)
                return failEntry(index, QStringLiteral("\"%1\" is not a whole number").arg(name(field)));
            (field == TrackNumber ? song.trackNumber : song.year) = *whole;
            return true;
        }
        if (type != simdjson::ondemand::json_type::string)
            return failEntry(index, QStringLiteral("\"%1\" is not a string").arg(name(field)));
        std::string_view text;
        if (const auto error = value.get_string().get(text))
            return syntaxError(error);
        *textField(song, field) = QString::fromUtf8(text.data(), qsizetype(text.size()));
        return true;
    }

    // Integers are exact across the 64-bit range; a number written with a fraction or an exponent
    // counts when it is whole and within that range.
    static std::optional<qint64> wholeNumber(simdjson::ondemand::number number)
    {
        if (number.is_int64())
            return number.get_int64();
        if (number.is_uint64())
            return std::nullopt;
        const double value = number.get_double();
        constexpr double limit = 9223372036854775808.0; // 2^63
        if (value != std::trunc(value) || value < -limit || value >= limit)
            return std::nullopt;
        return qint64(value);
    }

    static QString *textField(CacheableSong &song, int field)
    {
        QString *texts[FieldCount] = {&song.title, &song.artist, &song.album, nullptr,           nullptr,
                                      &song.genre, nullptr,      &song.filePath, &song.coverImagePath};
        return texts[field];
    }

    // How deep an unknown key's value may nest: far beyond anything a later version would
    // write, and far within the stack that walking it takes.
    static constexpr int maximumNesting = 256;

    // The on-demand parser checks only what it is asked for: an unknown key's value is walked
    // whole so that it too must be valid JSON.
    bool checkValue(simdjson::ondemand::value &value, int depth = 0)
    {
        if (depth > maximumNesting)
            return syntaxError(simdjson::DEPTH_ERROR);
        simdjson::ondemand::json_type type;
        if (const auto error = value.type().get(type))
            return syntaxError(error);
        switch (type) {
        case simdjson::ondemand::json_type::array: {
            simdjson::ondemand::array array;
            if (const auto error = value.get_array().get(array))
                return syntaxError(error);
            for (auto element : array) {
                simdjson::ondemand::value item;
                if (const auto error = element.get(item))
                    return syntaxError(error);
                if (!checkValue(item, depth + 1))
                    return false;
            }
            return true;
        }
        case simdjson::ondemand::json_type::object: {
            simdjson::ondemand::object object;
            if (const auto error = value.get_object().get(object))
                return syntaxError(error);
            for (auto member : object) {
                std::string_view key;
                simdjson::ondemand::value item;
                if (const auto error = member.unescaped_key().get(key))
                    return syntaxError(error);
                if (const auto error = member.value().get(item))
                    return syntaxError(error);
                if (!checkValue(item, depth + 1))
                    return false;
            }
            return true;
        }
        case simdjson::ondemand::json_type::number: {
            simdjson::ondemand::number number;
            return !value.get_number().get(number) || syntaxError(simdjson::NUMBER_ERROR);
        }
        case simdjson::ondemand::json_type::string: {
            std::string_view text;
            const auto error = value.get_string().get(text);
            return !error || syntaxError(error);
        }
        case simdjson::ondemand::json_type::boolean: {
            bool flag = false;
            const auto error = value.get_bool().get(flag);
            return !error || syntaxError(error);
        }
        case simdjson::ondemand::json_type::null: {
            bool isNull = false;
            const auto error = value.is_null().get(isNull);
            return (!error && isNull) || syntaxError(error ? error : simdjson::N_ATOM_ERROR);
        }
        }
        return syntaxError(simdjson::TAPE_ERROR);
    }

    bool syntaxError(simdjson::error_code error)
    {
        return fail(QStringLiteral("The data couldn't be read because it isn't in the correct format (%1).")
                        .arg(QString::fromUtf8(simdjson::error_message(error))));
    }

    bool failEntry(qsizetype index, const QString &what)
    {
        return fail(QStringLiteral("Entry %1: The data couldn't be read because the entry %2.").arg(index).arg(what));
    }

    bool fail(const QString &message)
    {
        if (m_error.isEmpty())
            m_error = message;
        return false;
    }

    simdjson::ondemand::parser m_parser;
    QString m_error;
};

} // namespace

namespace LibraryCacheJson {

std::optional<QByteArray> encodeSongs(const QList<Song> &songs, QString *error)
{
    // About 300 bytes per entry is typical; reserving avoids regrowing a large buffer.
    JsonWriter writer(songs.size() * 320 + 2);
    writer.beginArray();
    for (const Song &song : songs) {
        if (!JsonSupport::encodableNumber(song.duration(), error))
            return std::nullopt;
        writeSong(writer, CacheableSong::fromSong(song));
    }
    writer.endArray();
    return writer.take();
}

QByteArray encodeInfo(const CacheInfo &info)
{
    JsonWriter writer;
    writer.beginObject();
    writer.field("folderPath", info.folderPath);
    writer.field("lastModified", info.lastModified.seconds);
    writer.field("songCount", info.songCount);
    writer.field("version", info.version);
    writer.endObject();
    return writer.take();
}

std::optional<QList<Song>> decodeSongs(const QByteArray &bytes, QString *error)
{
    return SongListReader().read(bytes, error);
}

} // namespace LibraryCacheJson
