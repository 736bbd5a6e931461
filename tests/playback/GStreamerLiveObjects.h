#pragma once

#include <QString>

#include <optional>

// Counts the GStreamer objects alive in this process, as GStreamer's own leaks tracer knows them:
// a pipeline, bus or message that nothing releases stays in these counts.
namespace GStreamerLiveObjects {

struct Counts
{
    int pipelines = 0;
    int elements = 0; // pipelines included
    int buses = 0;
    int messages = 0;

    friend bool operator==(const Counts &, const Counts &) = default;
    QString toString() const;
};

// Turns the leaks tracer on. It must run before GStreamer is initialised (before the first player).
void trackFromStart();

// Nothing, with *error filled, when the tracer is not running.
std::optional<Counts> count(QString *error);

} // namespace GStreamerLiveObjects
