/*
 * Loads and saves one named JSON document in the documents folder. load() sorts the read into
 * missing, failed or loaded, and on failure sets the bad file aside. save() encodes the value,
 * makes sure any pending unreadable copy is kept, and then writes atomically. The
 * m_mustKeepUnreadable flag carries a failed set-aside from load into the next save.
 */
#include "JsonStoreDocument.h"

#include "Console.h"
#include "JsonSupport.h"
#include "Paths.h"

#include <QFileInfo>

JsonStoreDocument::JsonStoreDocument(QString fileName, Messages messages)
    : m_fileName(std::move(fileName)), m_messages(std::move(messages))
{
}

QString JsonStoreDocument::path() const
{
    // This can be empty; writeAtomically then fails with its "No documents folder" error.
    return Paths::documentFile(m_fileName);
}

JsonStoreDocument::LoadResult JsonStoreDocument::load(const Decoder &decode)
{
    const QString documentPath = path();
    const JsonDocumentFile::ReadResult read = JsonDocumentFile::read(documentPath);
    if (read.status == JsonDocumentFile::ReadStatus::Missing) {
        Console::printLine(m_messages.missing);
        return LoadResult::Missing;
    }
    QString error = read.error;
    // The decoder runs only on a successful read. error starts as the read's error, so a read
    // failure reports that, while a decode failure replaces it with its own.
    if (read.status == JsonDocumentFile::ReadStatus::Ok && decode(read.bytes, &error))
        return LoadResult::Loaded;
    // The store starts over from its initial value; keep what the user had so the next save
    // cannot destroy it.
    const bool readable = read.status == JsonDocumentFile::ReadStatus::Ok;
    // Without readable bytes, keepUnreadableCopy can only rename the document aside.
    m_mustKeepUnreadable = !JsonDocumentFile::keepUnreadableCopy(
        documentPath, readable ? std::optional<QByteArray>(read.bytes) : std::nullopt, nullptr);
    Console::printLine(m_messages.loadFailure + error);
    return LoadResult::Failed;
}

bool JsonStoreDocument::keepUnreadableBeforeSave(const QString &documentPath, QString *error)
{
    if (!m_mustKeepUnreadable)
        return true;
    // If the document has vanished since the load, there is nothing to keep, and the flag clears.
    if (QFileInfo::exists(documentPath)) {
        const JsonDocumentFile::ReadResult read = JsonDocumentFile::read(documentPath);
        const bool readable = read.status == JsonDocumentFile::ReadStatus::Ok;
        if (!JsonDocumentFile::keepUnreadableCopy(
                documentPath, readable ? std::optional<QByteArray>(read.bytes) : std::nullopt, error))
            return false;
    }
    m_mustKeepUnreadable = false;
    return true;
}

bool JsonStoreDocument::save(const Encoder &encode)
{
    QString error;
    const QString documentPath = path();
    const std::optional<QByteArray> bytes = encode(&error);
    // The order matters: encode, then keep the unreadable file, then write. The first failure
    // skips the later steps, so nothing replaces a document that could not be kept.
    if (!bytes || !keepUnreadableBeforeSave(documentPath, &error)
        || !JsonDocumentFile::writeAtomically(documentPath, *bytes, &error)) {
        Console::printLine(m_messages.saveFailure + error);
        return false;
    }
    return true;
}
