#pragma once

#include <QByteArray>
#include <QException>
#include <QString>

// The error of the music library: a case and a message. errorDescription() is the case's prefix
// followed by the message; it is the text every caller prints or stores.
class MusicScanError : public QException
{
public:
    enum class Kind { InvalidPath, PermissionDenied, MetadataReadError, UnsupportedFormat };

    MusicScanError(Kind kind, QString message);

    static MusicScanError invalidPath(const QString &message);
    static MusicScanError permissionDenied(const QString &message);
    static MusicScanError metadataReadError(const QString &message);
    static MusicScanError unsupportedFormat(const QString &message);

    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }
    // "路径错误: " / "权限错误: " / "元数据读取错误: " / "不支持的格式: " + message
    QString errorDescription() const;

    const char *what() const noexcept override { return m_what.constData(); }
    void raise() const override { throw *this; }
    MusicScanError *clone() const override { return new MusicScanError(*this); }

private:
    Kind m_kind;
    QString m_message;
    QByteArray m_what;
};
