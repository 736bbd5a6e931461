#include "LaunchTexts.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

LaunchTexts::LaunchTexts(const QString &language, QObject *parent) : QObject(parent), m_language(language)
{
    // Only a code of the usual shape can name a table, so the saved language never becomes a path.
    static const QRegularExpression codeShape(QStringLiteral("^[A-Za-z]{2,3}(-[A-Za-z0-9]{2,8})*$"));
    if (!codeShape.match(language).hasMatch())
        return;
    QFile file(QStringLiteral(":/i18n/%1.json").arg(language));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject table = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = table.begin(); it != table.end(); ++it)
        m_table.insert(it.key(), it.value().toString());
}

QString LaunchTexts::text(const QString &literal) const { return m_table.value(literal, literal); }
