// The TagLib metadata source on real FLAC and Ogg Vorbis files that carry several pictures.
#include "TagLibMetadataSource.h"
#include "TestEnvironment.h"
#include "tst_flacogg_fixtures.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Fixtures;

namespace {

// Picture types of the FLAC PICTURE block.
constexpr quint32 kOther = 0;
constexpr quint32 kFrontCover = 3;
constexpr quint32 kBackCover = 4;
constexpr quint32 kArtist = 8;

// One distinct picture per type, so a chosen picture names the type it came from.
QByteArray pictureFor(quint32 type)
{
    return pngImage(QColor::fromHsv(int(type) * 40 % 360, 200, 200), 8);
}

QList<QByteArray> artworkOf(const QString &path)
{
    const auto source = TagLibMetadataSource::open(path);
    if (!source)
        return {};
    QList<QByteArray> pictures;
    const auto items = source->loadMetadata();
    for (const MetadataItem &item : *items.value) {
        if (item.commonKey == MetadataCommonKey::artwork)
            pictures << std::get<QByteArray>(item.value);
    }
    return pictures;
}

} // namespace

class TestTagLibMetadataSource : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void oneArtworkOfSeveralPictures_data();
    void oneArtworkOfSeveralPictures();

private:
    std::unique_ptr<TestEnvironment> m_environment;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestTagLibMetadataSource::initTestCase()
{
    m_environment = std::make_unique<TestEnvironment>();
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestTagLibMetadataSource::oneArtworkOfSeveralPictures_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QList<quint32>>("types");
    QTest::addColumn<quint32>("chosen");
    for (const QString &format : {QStringLiteral("flac"), QStringLiteral("ogg")}) {
        QTest::addRow("%s: front, then back", qPrintable(format)) << format << QList<quint32>{kFrontCover, kBackCover} << kFrontCover;
        QTest::addRow("%s: back, then front", qPrintable(format)) << format << QList<quint32>{kBackCover, kFrontCover} << kFrontCover;
        QTest::addRow("%s: no front: the first", qPrintable(format)) << format << QList<quint32>{kBackCover, kArtist, kOther} << kBackCover;
        QTest::addRow("%s: one picture", qPrintable(format)) << format << QList<quint32>{kArtist} << kArtist;
    }
}

// Every picture used to become an artwork item and the last one won: usually the back cover.
void TestTagLibMetadataSource::oneArtworkOfSeveralPictures()
{
    QFETCH(QString, format);
    QFETCH(QList<quint32>, types);
    QFETCH(quint32, chosen);
    const QString name = QStringLiteral("%1-%2.%3")
                             .arg(QString::fromUtf8(QTest::currentDataTag()))
                             .arg(types.size())
                             .arg(format)
                             .replace(QLatin1Char(' '), QLatin1Char('_')).replace(QLatin1Char(':'), QLatin1Char('_'))
                             .replace(QLatin1Char(','), QLatin1Char('_'));
    QString path;
    if (format == QLatin1String("flac")) {
        path = makeFlac(m_dir->path(), name, {QStringLiteral("TITLE=t")});
        QVERIFY(!path.isEmpty());
        for (quint32 type : types) {
            const QString picture = writeFile(m_dir->path(), QStringLiteral("p%1.png").arg(type), pictureFor(type));
            QVERIFY(run(QStringLiteral("metaflac"),
                        {QStringLiteral("--import-picture-from=%1||||%2").arg(type).arg(picture), path}));
        }
    } else {
        QStringList comments{QStringLiteral("TITLE=t")};
        for (quint32 type : types) {
            const QByteArray block = Picture{type, "image/png", "", pictureFor(type)}.body();
            comments << QStringLiteral("METADATA_BLOCK_PICTURE=") + QString::fromLatin1(block.toBase64());
        }
        path = makeOgg(m_dir->path(), name, comments);
        QVERIFY(!path.isEmpty());
    }
    QCOMPARE(artworkOf(path), QList<QByteArray>{pictureFor(chosen)});
}

QTEST_MAIN(TestTagLibMetadataSource)
#include "tst_taglibmetadatasource.moc"
