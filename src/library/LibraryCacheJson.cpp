#include "LibraryCacheJson.h"

#include "JsonSupport.h"
#include "LibraryCache.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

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
        m_bytes.append(QByteArray::number(value, 'g', QLocale::FloatingPointShortest));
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

// Reads "library.json" straight into songs. The list is read at every start-up and can hold tens of
// thousands of entries, so it skips QJsonDocument's intermediate tree; it is as strict as the app's
// other decoding: standard JSON only, and every entry holds each key with a value of its type
// (null counts as missing). Unknown keys are skipped; of repeated keys the last one counts.
class SongListReader
{
public:
    explicit SongListReader(const QByteArray &bytes)
        : m_begin(bytes.constData()), m_p(m_begin), m_end(m_begin + bytes.size())
    {
    }

    std::optional<QList<Song>> read(QString *error)
    {
        QList<Song> songs;
        if (readList(songs))
            return songs;
        *error = m_error;
        return std::nullopt;
    }

private:
    enum class Kind { Text, Number, Integer };
    struct Field
    {
        QLatin1StringView name;
        Kind kind;
    };
    static constexpr int fieldCount = 9;
    static constexpr int maximumDepth = 256;
    static inline const Field fields[fieldCount] = {
        {QLatin1StringView("title"), Kind::Text},        {QLatin1StringView("artist"), Kind::Text},
        {QLatin1StringView("album"), Kind::Text},        {QLatin1StringView("trackNumber"), Kind::Integer},
        {QLatin1StringView("year"), Kind::Integer},      {QLatin1StringView("genre"), Kind::Text},
        {QLatin1StringView("duration"), Kind::Number},   {QLatin1StringView("filePath"), Kind::Text},
        {QLatin1StringView("coverImagePath"), Kind::Text},
    };

    bool readList(QList<Song> &songs)
    {
        skipSpace();
        if (m_p < m_end && *m_p != '[')
            return skipValue(0) && atEnd() && fail(QStringLiteral("The data couldn't be read because it isn't a JSON array."));
        if (!expect('['))
            return false;
        // Every entry opens a brace: counting them bounds the list without regrowing it.
        songs.reserve(std::count(m_p, m_end, '{'));
        skipSpace();
        if (m_p < m_end && *m_p == ']')
            return ++m_p, atEnd();
        for (qsizetype index = 0;; ++index) {
            CacheableSong song;
            if (!readSong(song, index))
                return false;
            songs.append(song.toSong());
            skipSpace();
            if (m_p < m_end && *m_p == ',') {
                ++m_p;
                continue;
            }
            return expect(']') && atEnd();
        }
    }

    bool readSong(CacheableSong &song, qsizetype index)
    {
        skipSpace();
        if (m_p < m_end && *m_p != '{')
            return skipValue(0) && failEntry(index, QStringLiteral("is not an object"));
        if (!expect('{'))
            return false;
        bool seen[fieldCount] = {};
        skipSpace();
        if (m_p < m_end && *m_p == '}')
            ++m_p;
        else if (!readMembers(song, seen, index))
            return false;
        for (int f = 0; f < fieldCount; ++f) {
            if (!seen[f])
                return failEntry(index, QStringLiteral("is missing the key \"%1\"").arg(fields[f].name));
        }
        return true;
    }

    bool readMembers(CacheableSong &song, bool *seen, qsizetype index)
    {
        for (;;) {
            QString key;
            skipSpace();
            if (!readString(key))
                return false;
            skipSpace();
            if (!expect(':'))
                return false;
            skipSpace();
            const int field = fieldIndex(key);
            if (field < 0 ? !skipValue(1) : !readField(song, field, seen, index))
                return false;
            skipSpace();
            if (m_p < m_end && *m_p == ',') {
                ++m_p;
                continue;
            }
            return expect('}');
        }
    }

    static int fieldIndex(const QString &key)
    {
        for (int f = 0; f < fieldCount; ++f) {
            if (key == fields[f].name)
                return f;
        }
        return -1;
    }

    bool readField(CacheableSong &song, int field, bool *seen, qsizetype index)
    {
        if (startsWithLiteral("null")) { // as good as missing
            m_p += 4;
            seen[field] = false;
            return true;
        }
        seen[field] = true;
        const Field &f = fields[field];
        if (f.kind == Kind::Text) {
            if (m_p < m_end && *m_p != '"')
                return skipValue(1) && failEntry(index, QStringLiteral("\"%1\" is not a string").arg(f.name));
            return readString(*textField(song, field));
        }
        if (m_p < m_end && *m_p != '-' && !(*m_p >= '0' && *m_p <= '9'))
            return skipValue(1) && failEntry(index, QStringLiteral("\"%1\" is not a number").arg(f.name));
        double value = 0;
        if (!readNumber(value))
            return false;
        if (f.kind == Kind::Number) {
            song.duration = value;
            return true;
        }
        if (value != std::trunc(value) || std::fabs(value) > 9.007199254740992e15)
            return failEntry(index, QStringLiteral("\"%1\" is not a whole number").arg(f.name));
        (field == 3 ? song.trackNumber : song.year) = qint64(value);
        return true;
    }

    static QString *textField(CacheableSong &song, int field)
    {
        QString *texts[fieldCount] = {&song.title, &song.artist, &song.album, nullptr,           nullptr,
                                      &song.genre, nullptr,      &song.filePath, &song.coverImagePath};
        return texts[field];
    }

    bool readString(QString &text)
    {
        if (!expect('"'))
            return false;
        const char *run = m_p;
        // The common case: no escapes, one conversion.
        while (m_p < m_end && *m_p != '"' && *m_p != '\\' && static_cast<unsigned char>(*m_p) >= 0x20)
            ++m_p;
        if (m_p < m_end && *m_p == '"') {
            text = QString::fromUtf8(run, m_p - run);
            ++m_p;
            return true;
        }
        text = QString::fromUtf8(run, m_p - run);
        return readEscapedRest(text);
    }

    bool readEscapedRest(QString &text)
    {
        for (;;) {
            const char *run = m_p;
            while (m_p < m_end && *m_p != '"' && *m_p != '\\' && static_cast<unsigned char>(*m_p) >= 0x20)
                ++m_p;
            text += QString::fromUtf8(run, m_p - run);
            if (m_p >= m_end)
                return syntaxError("unterminated string");
            if (*m_p == '"') {
                ++m_p;
                return true;
            }
            if (*m_p != '\\')
                return syntaxError("control character in string");
            if (!readEscape(text))
                return false;
        }
    }

    bool readEscape(QString &text)
    {
        if (++m_p >= m_end)
            return syntaxError("unterminated string");
        const char c = *m_p++;
        switch (c) {
        case '"': text += QLatin1Char('"'); return true;
        case '\\': text += QLatin1Char('\\'); return true;
        case '/': text += QLatin1Char('/'); return true;
        case 'b': text += QLatin1Char('\b'); return true;
        case 'f': text += QLatin1Char('\f'); return true;
        case 'n': text += QLatin1Char('\n'); return true;
        case 'r': text += QLatin1Char('\r'); return true;
        case 't': text += QLatin1Char('\t'); return true;
        case 'u': break;
        default: return syntaxError("illegal escape sequence");
        }
        if (m_end - m_p < 4)
            return syntaxError("illegal escape sequence");
        char16_t unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexValue(*m_p++);
            if (digit < 0)
                return syntaxError("illegal escape sequence");
            unit = char16_t(unit * 16 + digit);
        }
        text += QChar(unit); // surrogate pairs arrive as two escapes and join in UTF-16
        return true;
    }

    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    bool readNumber(double &value)
    {
        const char *start = m_p;
        if (m_p < m_end && *m_p == '-')
            ++m_p;
        if (m_p < m_end && *m_p == '0')
            ++m_p;
        else if (!skipDigits())
            return syntaxError("illegal number");
        if (m_p < m_end && *m_p == '.' && (++m_p, !skipDigits()))
            return syntaxError("illegal number");
        if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
            ++m_p;
            if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            if (!skipDigits())
                return syntaxError("illegal number");
        }
        const auto result = std::from_chars(start, m_p, value);
        if (result.ec != std::errc() || !std::isfinite(value))
            return syntaxError("illegal number");
        return true;
    }

    bool skipDigits()
    {
        const char *start = m_p;
        while (m_p < m_end && *m_p >= '0' && *m_p <= '9')
            ++m_p;
        return m_p > start;
    }

    // Any JSON value, checked but not kept.
    bool skipValue(int depth)
    {
        if (depth > maximumDepth)
            return syntaxError("too deeply nested");
        skipSpace();
        if (m_p >= m_end)
            return syntaxError("unexpected end");
        QString ignored;
        double number = 0;
        switch (*m_p) {
        case '"': return readString(ignored);
        case '[': return skipContainer(']', depth);
        case '{': return skipContainer('}', depth);
        case 't': return skipLiteral("true");
        case 'f': return skipLiteral("false");
        case 'n': return skipLiteral("null");
        default: return readNumber(number);
        }
    }

    bool skipContainer(char close, int depth)
    {
        ++m_p;
        skipSpace();
        if (m_p < m_end && *m_p == close)
            return ++m_p, true;
        for (;;) {
            if (close == '}') {
                QString key;
                skipSpace();
                if (!readString(key) || (skipSpace(), !expect(':')))
                    return false;
            }
            if (!skipValue(depth + 1))
                return false;
            skipSpace();
            if (m_p < m_end && *m_p == ',') {
                ++m_p;
                continue;
            }
            return expect(close);
        }
    }

    bool startsWithLiteral(const char *literal) const
    {
        const auto length = qsizetype(std::strlen(literal));
        return m_end - m_p >= length && std::memcmp(m_p, literal, size_t(length)) == 0;
    }

    bool skipLiteral(const char *literal)
    {
        if (!startsWithLiteral(literal))
            return syntaxError("illegal value");
        m_p += std::strlen(literal);
        return true;
    }

    void skipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    bool expect(char c)
    {
        if (m_p >= m_end)
            return syntaxError("unexpected end");
        if (*m_p != c)
            return syntaxError("unexpected character");
        ++m_p;
        return true;
    }

    bool atEnd()
    {
        skipSpace();
        return m_p == m_end || syntaxError("garbage at the end of the document");
    }

    bool syntaxError(const char *what)
    {
        return fail(QStringLiteral("The data couldn't be read because it isn't in the correct format (%1 at offset %2).")
                        .arg(QLatin1StringView(what))
                        .arg(m_p - m_begin));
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

    const char *m_begin;
    const char *m_p;
    const char *m_end;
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
    writer.field("lastModified", JsonSupport::secondsSinceReferenceDate(info.lastModified));
    writer.field("songCount", info.songCount);
    writer.field("version", info.version);
    writer.endObject();
    return writer.take();
}

std::optional<QList<Song>> decodeSongs(const QByteArray &bytes, QString *error)
{
    return SongListReader(bytes).read(error);
}

} // namespace LibraryCacheJson
