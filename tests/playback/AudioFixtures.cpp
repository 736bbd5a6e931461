/*
 * Builds short test tones by running command-line tools. sox first synthesises a mono, 16-bit,
 * 22050 Hz, 440 Hz sine WAV of the requested length. A per-format tool then turns that WAV into
 * the target file. Any format not matched by name goes to ffmpeg, which chooses the encoder from
 * the target's extension. The private run helper starts each tool, waits up to a minute, and turns
 * any failure into an error that carries the tool's combined output.
 */
#include "AudioFixtures.h"

#include <QDir>
#include <QProcess>

namespace AudioFixtures {

namespace {
bool run(const QString &program, const QStringList &arguments, QString *error)
{
    QProcess process;
    // Merging stdout into stderr lets readAll put everything the tool printed into the error text.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A tool that cannot start, times out, crashes or exits non-zero all fail here, because
    // waitForFinished returns false when the process never started.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = program + QStringLiteral(" failed: ") + QString::fromUtf8(process.readAll()) + process.errorString();
        return false;
    }
    return true;
}
} // namespace

QStringList formats()
{
    return {QStringLiteral("wav"), QStringLiteral("aiff"), QStringLiteral("flac"), QStringLiteral("ogg"),
            QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("aac"), QStringLiteral("wma")};
}

QString makeTone(const QString &folder, const QString &name, const QString &format, double seconds, QString *error)
{
    QDir().mkpath(folder);
    const QString base = folder + QLatin1Char('/') + name;
    const QString target = base + QLatin1Char('.') + format;
    // For example, 0.4 becomes "0.4", which sox's synth takes as the length in seconds.
    const QString length = QString::number(seconds);
    // The intermediate file is named name-source.wav, so it never collides with the target, even
    // when the target is itself a wav.
    const QString wave = base + QStringLiteral("-source.wav");
    // sox makes the PCM; the format's own encoder takes it from there where one exists.
    if (!run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("22050"),
                                     QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"),
                                     wave, QStringLiteral("synth"), length, QStringLiteral("sine"), QStringLiteral("440")},
             error))
        return {};
    bool ok = false;
    // For wav the source is already the result, so it is only renamed. QFile::rename does not
    // overwrite, so an existing target makes this step fail.
    if (format == QLatin1String("wav"))
        ok = QFile::rename(wave, target);
    else if (format == QLatin1String("aiff"))
        ok = run(QStringLiteral("sox"), {wave, target}, error);
    else if (format == QLatin1String("flac"))
        ok = run(QStringLiteral("flac"), {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-o"), target, wave}, error);
    else if (format == QLatin1String("ogg"))
        ok = run(QStringLiteral("oggenc"), {QStringLiteral("-Q"), QStringLiteral("-o"), target, wave}, error);
    else
        ok = run(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                            QStringLiteral("-i"), wave, target},
                 error);
    // The intermediate is removed whether the conversion succeeded or failed. After a successful
    // wav rename, nothing is left under that name.
    QFile::remove(wave);
    return ok ? target : QString();
}

} // namespace AudioFixtures
