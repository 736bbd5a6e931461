#pragma once

#include <QString>
#include <QStringList>

// An audio output for tests that keeps the tags it is handed, as an output that names its stream
// after them (pulsesink) reads them, and drops the sound. Its element name is `elementName`.
namespace TagRecordingSink {

inline constexpr const char *elementName = "quavermilltagsink";

// Registers the element once; GStreamer must be initialised. False when it cannot be.
bool registerElement();

// Every text of every tag event the sinks have received since the last clear, in order.
QStringList receivedTexts();
// The titles among them.
QStringList receivedTitles();
void clear();

} // namespace TagRecordingSink
