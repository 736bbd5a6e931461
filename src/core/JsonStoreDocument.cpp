#include "JsonStoreDocument.h"

#include "Console.h"
#include "JsonSupport.h"
#include "Paths.h"

JsonStoreDocument::JsonStoreDocument(QString fileName, Messages messages)
    : m_fileName(std::move(fileName)), m_messages(std::move(messages))
{
}

QString JsonStoreDocument::path() const
{
    return Paths::documentFile(m_fileName);
}

JsonStoreDocument::LoadResult JsonStoreDocument::load(const Decoder &decode) const
{
    const QString documentPath = path();
    const JsonDocumentFile::ReadResult read = JsonDocumentFile::read(documentPath);
    if (read.status == JsonDocumentFile::ReadStatus::Missing) {
        Console::printLine(m_messages.missing);
        return LoadResult::Missing;
    }
    QString error = read.error;
    if (read.status == JsonDocumentFile::ReadStatus::Ok && decode(read.bytes, &error))
        return LoadResult::Loaded;
    // The store starts over from its initial value; keep what the user had so the next save
    // cannot destroy it.
    JsonDocumentFile::keepUnreadableCopy(documentPath);
    Console::printLine(m_messages.loadFailure + error);
    return LoadResult::Failed;
}

bool JsonStoreDocument::save(const Encoder &encode) const
{
    QString error;
    const std::optional<QByteArray> bytes = encode(&error);
    if (!bytes || !JsonDocumentFile::writeAtomically(path(), *bytes, &error)) {
        Console::printLine(m_messages.saveFailure + error);
        return false;
    }
    return true;
}
