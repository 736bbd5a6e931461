#pragma once

#include <QObject>

// Lets the app's keys act while a read-only text (a song's value, the playback log) has the keyboard
// focus. Qt Quick's read-only TextEdit claims every key before the shortcuts are looked up: it
// accepts each ShortcutOverride. Installed on the application, this keeps such a text to the keys it
// acts on, copy and select all, so every other key goes to the shortcuts first, and on to the text
// when none holds it. Writable texts are left alone: they already claim only their own keys.
class ReadOnlyTextKeys : public QObject
{
    Q_OBJECT

public:
    explicit ReadOnlyTextKeys(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
