/*
 * Keeps one process-wide analytics client. Its first start records the app identifier and reads
 * the endpoint setting once; any later start changes nothing.
 */
#include "AnalyticsClient.h"

#include "UserDefaults.h"

AnalyticsClient &AnalyticsClient::shared()
{
    static AnalyticsClient client;
    return client;
}

QString AnalyticsClient::defaultIdentifier() { return QStringLiteral("6F1C2B7E-3D94-4A58-9E21-B0C7D4E8A13F"); }

QString AnalyticsClient::configuredIdentifier()
{
    const QString value = UserDefaults::value(identifierKey).toString().trimmed();
    return value.isEmpty() ? defaultIdentifier() : value;
}

bool AnalyticsClient::start(const QString &appIdentifier)
{
    // Counted before the check, so refused starts count too: two calls answer true, then false,
    // and leave startCount at 2.
    ++m_startCount;
    if (m_started)
        return false;
    m_started = true;
    m_appIdentifier = appIdentifier;
    m_endpoint = UserDefaults::value(endpointKey).toString().trimmed();
    return true;
}
