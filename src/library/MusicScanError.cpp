/*
 * Builds the library's errors: each factory fixes one Kind, and the constructor renders the
 * prefixed description once into m_what, so what() can hand out a pointer that lives as long as
 * the error.
 */
#include "MusicScanError.h"

// m_what may call errorDescription here because m_kind and m_message are declared before it and so
// are already set.
MusicScanError::MusicScanError(Kind kind, QString message)
    : m_kind(kind)
    , m_message(std::move(message))
    , m_what(errorDescription().toUtf8())
{
}

MusicScanError MusicScanError::invalidPath(const QString &message) { return {Kind::InvalidPath, message}; }

MusicScanError MusicScanError::permissionDenied(const QString &message) { return {Kind::PermissionDenied, message}; }

MusicScanError MusicScanError::metadataReadError(const QString &message) { return {Kind::MetadataReadError, message}; }

MusicScanError MusicScanError::unsupportedFormat(const QString &message) { return {Kind::UnsupportedFormat, message}; }

QString MusicScanError::errorDescription() const
{
    switch (m_kind) {
    case Kind::InvalidPath:
        return QStringLiteral("路径错误: ") + m_message;
    case Kind::PermissionDenied:
        return QStringLiteral("权限错误: ") + m_message;
    case Kind::MetadataReadError:
        return QStringLiteral("元数据读取错误: ") + m_message;
    case Kind::UnsupportedFormat:
        return QStringLiteral("不支持的格式: ") + m_message;
    }
    // Reached only by a Kind outside the four cases, such as a cast value; the message then stands
    // alone.
    return m_message;
}
