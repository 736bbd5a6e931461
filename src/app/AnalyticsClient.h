#pragma once

#include <QString>

// The usage-analytics client. The app starts it once at launch with its identifier. Its endpoint
// is a setting ("AnalyticsEndpoint") that is empty unless an administrator configures one, and
// while it is empty the client sends nothing at all.
class AnalyticsClient
{
public:
    static inline const QString identifierKey = QStringLiteral("AnalyticsAppIdentifier");
    static inline const QString endpointKey = QStringLiteral("AnalyticsEndpoint");

    static AnalyticsClient &shared();

    // The identifier the app starts the client with: the setting, else the built-in default.
    static QString configuredIdentifier();
    static QString defaultIdentifier();

    // Answers false, and changes nothing, when the client has been started already.
    bool start(const QString &appIdentifier);

    bool isStarted() const { return m_started; }
    QString appIdentifier() const { return m_appIdentifier; }
    QString endpoint() const { return m_endpoint; }
    // Whether anything would leave the machine: only with an endpoint configured.
    bool isSending() const { return m_started && !m_endpoint.isEmpty(); }
    int startCount() const { return m_startCount; }

private:
    bool m_started = false;
    int m_startCount = 0;
    QString m_appIdentifier;
    QString m_endpoint;
};
