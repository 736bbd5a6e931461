#pragma once

#include <QMetaType>
#include <QString>
#include <QUuid>

// One timed line of lyrics. Lines are told apart in lists by id; two lines are equal when their
// time and words are, so parsing the same file twice gives equal lists.
struct LyricLine
{
    Q_GADGET
    Q_PROPERTY(QUuid id MEMBER id CONSTANT)
    Q_PROPERTY(double timestamp MEMBER timestamp CONSTANT)
    Q_PROPERTY(QString text MEMBER text CONSTANT)

public:
    QUuid id = QUuid::createUuid();
    double timestamp = 0.0; // seconds from the start of the song
    QString text;           // trimmed; may be empty

    friend bool operator==(const LyricLine &a, const LyricLine &b)
    {
        return a.timestamp == b.timestamp && a.text == b.text;
    }
};

Q_DECLARE_METATYPE(LyricLine)
