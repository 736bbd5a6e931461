/*
 * Looks up each literal once in the table chosen at construction; without a table or entry, the
 * literal is returned unchanged.
 */
#include "LaunchTexts.h"

#include "LocalizationManager.h"

LaunchTexts::LaunchTexts(const QString &language, QObject *parent)
    : QObject(parent), m_language(language), m_table(LocalizationManager::stringTable(language))
{
}

QString LaunchTexts::text(const QString &literal) const
{
    return m_table ? m_table->value(literal, literal) : literal;
}
