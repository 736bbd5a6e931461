#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// The load and save steps that the settings, queue, favourites and playlists stores share. Each
// store gives its file name and console texts; the success lines carry counts of the store's own,
// so the store prints those itself.
class JsonStoreDocument
{
public:
    struct Messages
    {
        QString missing;      // whole line, printed when there is no document
        QString loadFailure;  // followed by the error's description
        QString saveFailure;  // followed by the error's description
    };

    enum class LoadResult { Missing, Failed, Loaded };

    // Answers true and fills nothing on success; on failure fills *error.
    using Decoder = std::function<bool(const QByteArray &bytes, QString *error)>;
    // Answers the document's bytes, or nothing with *error filled when the value cannot be encoded.
    using Encoder = std::function<std::optional<QByteArray>(QString *error)>;

    JsonStoreDocument(QString fileName, Messages messages);

    // The document's location inside the documents folder, worked out anew at each call; empty
    // when there is no documents folder.
    QString path() const;

    // Reads and decodes the document. Prints the missing line or the failure line itself; a
    // document that cannot be read or decoded is first kept as "<name>.bad". When it cannot be
    // kept, saves refuse to replace it until it can.
    LoadResult load(const Decoder &decode);

    // Loads the document into a store: a decoded value replaces the store's value and a document
    // that cannot be read or decoded resets it to initial; a missing one leaves it as it is.
    template <typename Value, typename Decode, typename Apply>
    LoadResult loadValue(Decode decode, Apply apply, const Value &initial)
    {
        std::optional<Value> decoded;
        const LoadResult result = load([&](const QByteArray &bytes, QString *error) {
            decoded = decode(bytes, error);
            return decoded.has_value();
        });
        if (result == LoadResult::Failed)
            apply(initial);
        else if (result == LoadResult::Loaded)
            apply(*decoded);
        return result;
    }

    // Encodes and writes the document atomically. Prints the failure line itself and answers
    // false; a failed write leaves the previous document whole.
    bool save(const Encoder &encode);

private:
    // Answers false, with *error filled, while an unreadable document still cannot be kept aside.
    bool keepUnreadableBeforeSave(const QString &documentPath, QString *error);

    QString m_fileName;
    Messages m_messages;
    // Set while an unreadable document could not be kept aside; the save that would replace it
    // tries again first and refuses when it still cannot.
    bool m_mustKeepUnreadable = false;
};
