#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Texts the views show as literals that are translated once, at launch, into the language chosen
// then ("未选择音乐", "音量", ...): a language change in the running app leaves them as they are
// until the next launch. A literal without an entry in that language's table shows as written.
class LaunchTexts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the app at launch")

public:
    // language: the interface language at launch ("en", "zh-Hans").
    explicit LaunchTexts(const QString &language, QObject *parent = nullptr);

    QString language() const { return m_language; }
    Q_INVOKABLE QString text(const QString &literal) const;

private:
    QString m_language;
    const QHash<QString, QString> *m_table; // null: no table for that language
};
