#pragma once

#include <QtGlobal>

#include <atomic>

// Counts Qt's messages, from any thread, while it lives, and passes none on: what a library warns
// of through Qt (libpng's warnings, which Qt's PNG reader prints) are console lines too. One at a
// time; the handler before it is put back at its end.
class QtMessageCount
{
public:
    QtMessageCount()
    {
        s_messages = 0;
        m_previous = qInstallMessageHandler(&QtMessageCount::count);
    }
    ~QtMessageCount() { qInstallMessageHandler(m_previous); }
    QtMessageCount(const QtMessageCount &) = delete;
    QtMessageCount &operator=(const QtMessageCount &) = delete;

    int messages() const { return s_messages; }

private:
    static void count(QtMsgType, const QMessageLogContext &, const QString &) { ++s_messages; }

    static inline std::atomic<int> s_messages = 0;
    QtMessageHandler m_previous = nullptr;
};
