#pragma once

#include "LocalizationManager.h"

#include <QObject>
#include <QPointer>

// Points a view helper at a localisation manager: stops following the previous one and calls
// onChange at each language change of the new one. Answers false when it is the same manager.
template <typename Receiver, typename Slot>
bool followLanguage(QPointer<LocalizationManager> &current, LocalizationManager *next, Receiver *receiver,
                    Slot onChange)
{
    if (next == current)
        return false;
    if (current)
        QObject::disconnect(current, nullptr, receiver, nullptr);
    current = next;
    if (current)
        QObject::connect(current, &LocalizationManager::currentLanguageChanged, receiver, onChange);
    return true;
}
