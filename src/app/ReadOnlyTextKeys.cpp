#include "ReadOnlyTextKeys.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace {

// A TextEdit shown read-only, TextArea (built on it) included.
bool isReadOnlyText(const QObject &object)
{
    return object.inherits("QQuickTextEdit") && object.property("readOnly").toBool();
}

// The app's read-only texts select with the mouse only, so the keys that move a selection are none of theirs.
bool isOwnKey(const QKeyEvent &key)
{
    return key.matches(QKeySequence::Copy) || key.matches(QKeySequence::SelectAll);
}

} // namespace

ReadOnlyTextKeys::ReadOnlyTextKeys(QObject *parent) : QObject(parent) {}

bool ReadOnlyTextKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ShortcutOverride || !isReadOnlyText(*watched))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (isOwnKey(*key))
        return false;
    // Refused: the shortcuts are looked up, and the key reaches the text as a press if none holds it.
    key->ignore();
    return true;
}
