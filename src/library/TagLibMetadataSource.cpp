/*
 * Turns the tags TagLib reads from an opened audio file into metadata items, and gives the file's
 * duration. `open` wraps the file's descriptor in a stream and lets TagLib pick the format.
 * `loadMetadata` sends the file to `itemsOf`, which checks its concrete TagLib type and calls one
 * appender per tag kind. Appenders add items in tag order, so where two items name the same field,
 * the later one wins. Each appender passes its pictures through a cover choice and appends at most
 * one picture item. `loadDuration` prefers an MP3 length counted by the frame walker, and
 * otherwise takes TagLib's length.
 */
#include "TagLibMetadataSource.h"

#include "CoverChoice.h"
#include "MpegFrameWalker.h"

#include <taglib/aifffile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v1genres.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xingheader.h>

namespace {

QString toQString(const TagLib::String &text)
{
    // to8Bit(true) yields UTF-8, which fromStdString decodes, so text outside Latin-1 survives the
    // conversion.
    return QString::fromStdString(text.to8Bit(true));
}

QByteArray toBytes(const TagLib::ByteVector &bytes)
{
    return QByteArray(bytes.data(), int(bytes.size()));
}

MetadataItem commonItem(const QString &key, const QString &identifier, MetadataValue value)
{
    // An item known both by a common key and by its tag identifier; the last field stays empty.
    return {key, identifier, std::move(value), std::nullopt};
}

MetadataItem identifierItem(const QString &identifier, MetadataValue value)
{
    // An item with no common key, so it is found by its tag identifier alone.
    return {std::nullopt, identifier, std::move(value), std::nullopt};
}

using PictureChoice = CoverChoice<TagLib::ByteVector>;

void offerPicture(PictureChoice &choice, const TagLib::ByteVector &data, bool isFrontCover)
{
    // An empty picture is never offered, so a zero-byte picture cannot win over a later real one.
    if (!data.isEmpty())
        choice.offer(data, isFrontCover);
}

// The chosen picture as the one picture item of the file: an artwork item, or one known by its
// identifier alone, as the tag reader takes the tag's pictures.
void appendChosenPicture(const PictureChoice &choice, std::optional<QString> commonKey, const QString &identifier,
                         QList<MetadataItem> &items)
{
    // Nothing is appended when no picture was offered.
    if (choice.chosen())
        items.append({std::move(commonKey), identifier, toBytes(*choice.chosen()), std::nullopt});
}

// TCON holds genre names, or ID3v1 genre numbers that stand for them.
QString genreText(const TagLib::ID3v2::Frame &frame)
{
    const QString text = toQString(frame.toString());
    bool isNumber = false;
    // Only a whole number counts here: "17" is looked up in the ID3v1 table, while "(17)" or
    // "Rock" fails toInt and is kept as written.
    const int number = text.toInt(&isNumber);
    if (isNumber) {
        const TagLib::String name = TagLib::ID3v1::genre(number);
        // A number outside the ID3v1 table gives an empty name, and then the number's text is
        // kept.
        if (!name.isEmpty())
            return toQString(name);
    }
    return text;
}

void appendId3v2Items(const TagLib::ID3v2::Tag &tag, QList<MetadataItem> &items)
{
    // Collects the APIC frames' pictures during the walk; the chosen one is appended once, after
    // every text frame.
    PictureChoice pictures;
    for (const TagLib::ID3v2::Frame *frame : tag.frameList()) {
        // The four-byte frame id, read as Latin-1, becomes the item's identifier; a repeated frame
        // yields one item per occurrence.
        const QByteArray id(frame->frameID().data(), int(frame->frameID().size()));
        const QString identifier = QString::fromLatin1(id);
        if (id == "TIT2")
            items.append(commonItem(MetadataCommonKey::title, identifier, toQString(frame->toString())));
        else if (id == "TPE1")
            items.append(commonItem(MetadataCommonKey::artist, identifier, toQString(frame->toString())));
        else if (id == "TALB")
            items.append(commonItem(MetadataCommonKey::albumName, identifier, toQString(frame->toString())));
        else if (id == "TCON")
            items.append(identifierItem(identifier, genreText(*frame)));
        else if (id == "TRCK" || id == "TYER" || id == "TDRC") {
            // An empty frame names no track or year: an APE or ID3v1 tag's stays.
            const QString text = toQString(frame->toString());
            if (!text.isEmpty())
                items.append(identifierItem(identifier, text));
        }
        else if (id == "APIC") {
            // The frame list holds base frames; a frame that is not an attached-picture frame is
            // skipped.
            const auto *picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame *>(frame);
            if (picture)
                offerPicture(pictures, picture->picture(),
                             picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover);
        }
    }
    appendChosenPicture(pictures, std::nullopt, QStringLiteral("APIC"), items);
}

void appendMp4Items(const TagLib::MP4::Tag &tag, QList<MetadataItem> &items)
{
    // The MP4 text atom names start with the byte 0xA9, which Latin-1 reads as "©".
    const QString copyrightSign = QString(QChar(0x00A9));
    // Only the first value of a multi-value atom is kept; an atom with no values gives an empty
    // string.
    const auto firstText = [](const TagLib::MP4::Item &item) {
        const TagLib::StringList texts = item.toStringList();
        return texts.isEmpty() ? QString() : toQString(texts.front());
    };
    PictureChoice pictures;
    const TagLib::MP4::ItemMap map = tag.itemMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
        // Atom names are Latin-1: "\251nam" is "©nam".
        const QString name = QString::fromLatin1(it->first.toCString(false));
        const TagLib::MP4::Item &item = it->second;
        if (name == copyrightSign + QLatin1String("nam"))
            items.append(commonItem(MetadataCommonKey::title, name, firstText(item)));
        else if (name == copyrightSign + QLatin1String("ART"))
            items.append(commonItem(MetadataCommonKey::artist, name, firstText(item)));
        else if (name == copyrightSign + QLatin1String("alb"))
            items.append(commonItem(MetadataCommonKey::albumName, name, firstText(item)));
        else if (name == copyrightSign + QLatin1String("gen") || name == copyrightSign + QLatin1String("day"))
            items.append(identifierItem(name, firstText(item)));
        else if (name == QLatin1String("trkn"))
            items.append(identifierItem(name, qint64(item.toIntPair().first)));
        else if (name == QLatin1String("covr")) {
            // The list names no picture types.
            for (const TagLib::MP4::CoverArt &art : item.toCoverArtList())
                offerPicture(pictures, art.data(), false);
        }
    }
    appendChosenPicture(pictures, std::nullopt, QStringLiteral("covr"), items);
}

MetadataValue asfValue(const TagLib::ASF::Attribute &attribute)
{
    // Text and integer attributes become values, with each integer width widened to qint64; any
    // other type gives an empty value.
    switch (attribute.type()) {
    case TagLib::ASF::Attribute::UnicodeType:
        return toQString(attribute.toString());
    case TagLib::ASF::Attribute::DWordType:
        return qint64(attribute.toUInt());
    case TagLib::ASF::Attribute::QWordType:
        return qint64(attribute.toULongLong());
    case TagLib::ASF::Attribute::WordType:
        return qint64(attribute.toUShort());
    default:
        return std::monostate();
    }
}

// WMA's attributes stand in for the ID3 frames of the same meaning.
void appendAsfItems(const TagLib::ASF::Tag &tag, QList<MetadataItem> &items)
{
    // Title and artist come from the tag's own fields, and only when they are not empty.
    if (!tag.title().isEmpty())
        items.append(commonItem(MetadataCommonKey::title, QStringLiteral("Title"), toQString(tag.title())));
    if (!tag.artist().isEmpty())
        items.append(commonItem(MetadataCommonKey::artist, QStringLiteral("Author"), toQString(tag.artist())));
    PictureChoice pictures;
    const TagLib::ASF::AttributeListMap &map = tag.attributeListMap();
    // One name can hold several attributes, and each one becomes an item; genre, track and year
    // take the ID3 identifiers TCON, TRCK and TYER.
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QString name = toQString(it->first);
        for (const TagLib::ASF::Attribute &attribute : it->second) {
            if (name == QLatin1String("WM/AlbumTitle"))
                items.append(commonItem(MetadataCommonKey::albumName, name, asfValue(attribute)));
            else if (name == QLatin1String("WM/Genre"))
                items.append(identifierItem(QStringLiteral("TCON"), asfValue(attribute)));
            else if (name == QLatin1String("WM/TrackNumber"))
                items.append(identifierItem(QStringLiteral("TRCK"), asfValue(attribute)));
            else if (name == QLatin1String("WM/Year"))
                items.append(identifierItem(QStringLiteral("TYER"), asfValue(attribute)));
            else if (name == QLatin1String("WM/Picture") && attribute.type() == TagLib::ASF::Attribute::BytesType) {
                const TagLib::ASF::Picture picture = attribute.toPicture();
                offerPicture(pictures, picture.picture(), picture.type() == TagLib::ASF::Picture::FrontCover);
            }
        }
    }
    // Tagged APIC, like an ID3v2 picture, with no common key.
    appendChosenPicture(pictures, std::nullopt, QStringLiteral("APIC"), items);
}

// Tags without frames of their own (RIFF INFO, Xiph comments, ID3v1, APE) through TagLib's
// unified property names.
void appendPropertyItems(const TagLib::PropertyMap &properties, QList<MetadataItem> &items)
{
    const auto first = [&properties](const char *key) -> std::optional<QString> {
        // A missing key or an empty value list gives nothing; a first value that is an empty
        // string still yields an item.
        const auto it = properties.find(key);
        if (it == properties.end() || it->second.isEmpty())
            return std::nullopt;
        return toQString(it->second.front());
    };
    if (const auto title = first("TITLE"))
        items.append(commonItem(MetadataCommonKey::title, QStringLiteral("TITLE"), *title));
    if (const auto artist = first("ARTIST"))
        items.append(commonItem(MetadataCommonKey::artist, QStringLiteral("ARTIST"), *artist));
    if (const auto album = first("ALBUM"))
        items.append(commonItem(MetadataCommonKey::albumName, QStringLiteral("ALBUM"), *album));
    // DATE carries the creationDate common key; the ID3v2 year frames carry their identifier
    // alone.
    if (const auto date = first("DATE"))
        items.append(commonItem(MetadataCommonKey::creationDate, QStringLiteral("DATE"), *date));
    if (const auto genre = first("GENRE"))
        items.append(identifierItem(QStringLiteral("TCON"), *genre));
    if (const auto track = first("TRACKNUMBER"))
        items.append(identifierItem(QStringLiteral("TRCK"), *track));
}

void appendXiphPictures(const TagLib::List<TagLib::FLAC::Picture *> &list, QList<MetadataItem> &items)
{
    PictureChoice pictures;
    for (const TagLib::FLAC::Picture *picture : list)
        offerPicture(pictures, picture->data(), picture->type() == TagLib::FLAC::Picture::FrontCover);
    // Xiph pictures carry the artwork common key, unlike the ID3, MP4 and ASF picture items.
    appendChosenPicture(pictures, MetadataCommonKey::artwork, QStringLiteral("METADATA_BLOCK_PICTURE"), items);
}

// The PICTURE blocks of a FLAC stream in Ogg, which TagLib reads past: each metadata block after the
// stream's first packet is a packet of its own, up to the one marked last.
void appendOggFlacPictures(TagLib::Ogg::FLAC::File &file, QList<MetadataItem> &items)
{
    // A FLAC metadata block header is one byte (last-block flag plus block type) and then a
    // three-byte length.
    constexpr unsigned int blockHeaderSize = 4;
    constexpr unsigned char pictureBlock = 6;
    PictureChoice pictures;
    for (unsigned int index = 1;; ++index) {
        // Packet 0 is the stream's first packet; the blocks start at index 1.
        const TagLib::ByteVector packet = file.packet(index);
        // A packet too short to hold a header, including the empty one past the last packet, ends
        // the walk.
        if (packet.size() < blockHeaderSize)
            break;
        const auto header = static_cast<unsigned char>(packet[0]);
        // The low seven bits give the block type; type 6 is PICTURE, whose body starts after the
        // four header bytes.
        if ((header & 0x7F) == pictureBlock) {
            TagLib::FLAC::Picture picture;
            if (picture.parse(packet.mid(blockHeaderSize)))
                offerPicture(pictures, picture.data(), picture.type() == TagLib::FLAC::Picture::FrontCover);
        }
        // The top bit marks the last metadata block.
        if (header & 0x80)
            break;
    }
    appendChosenPicture(pictures, MetadataCommonKey::artwork, QStringLiteral("METADATA_BLOCK_PICTURE"), items);
}

QList<MetadataItem> itemsOf(TagLib::File *file)
{
    QList<MetadataItem> items;
    // The order of these checks decides which reader handles a file. Only the branch that matches
    // adds items, so each file is read one way.
    if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(file)) {
        // Each text field from the first of ID3v2, APE and ID3v1 that has it, as TagLib's own union
        // of the tags does; its properties() read the first tag present alone, and mp3gain's APE
        // tag, which holds only gain items, hid an ID3v1 tag's texts. The last item wins.
        if (mpeg->hasID3v1Tag())
            appendPropertyItems(mpeg->ID3v1Tag()->properties(), items);
        if (mpeg->hasAPETag())
            appendPropertyItems(mpeg->APETag()->properties(), items);
        if (mpeg->hasID3v2Tag())
            appendId3v2Items(*mpeg->ID3v2Tag(), items);
    } else if (auto *wav = dynamic_cast<TagLib::RIFF::WAV::File *>(file)) {
        // INFO first, so that the richer ID3 chunk wins where both name a field.
        if (wav->hasInfoTag())
            appendPropertyItems(wav->InfoTag()->properties(), items);
        if (wav->hasID3v2Tag())
            appendId3v2Items(*wav->ID3v2Tag(), items);
    } else if (auto *aiff = dynamic_cast<TagLib::RIFF::AIFF::File *>(file)) {
        // An AIFF file's tag() is its ID3v2 tag.
        if (aiff->hasID3v2Tag())
            appendId3v2Items(*aiff->tag(), items);
    } else if (auto *mp4 = dynamic_cast<TagLib::MP4::File *>(file)) {
        if (mp4->tag())
            appendMp4Items(*mp4->tag(), items);
    } else if (auto *asf = dynamic_cast<TagLib::ASF::File *>(file)) {
        if (asf->tag())
            appendAsfItems(*asf->tag(), items);
    } else {
        // Other formats give their text through the property map. Only FLAC, Ogg Vorbis, Opus and
        // Ogg FLAC add a picture.
        appendPropertyItems(file->properties(), items);
        if (auto *flac = dynamic_cast<TagLib::FLAC::File *>(file))
            appendXiphPictures(flac->pictureList(), items);
        else if (auto *vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File *>(file); vorbis && vorbis->tag())
            appendXiphPictures(vorbis->tag()->pictureList(), items);
        else if (auto *opus = dynamic_cast<TagLib::Ogg::Opus::File *>(file); opus && opus->tag())
            appendXiphPictures(opus->tag()->pictureList(), items);
        else if (auto *oggFlac = dynamic_cast<TagLib::Ogg::FLAC::File *>(file))
            appendOggFlacPictures(*oggFlac, items);
    }
    return items;
}

} // namespace

std::unique_ptr<TagLibMetadataSource> TagLibMetadataSource::open(const OpenedAudioFile &file)
{
    // The source keeps the stream, so TagLib reads from it for as long as the FileRef lives.
    auto stream = std::make_unique<TagLibDescriptorStream>(file);
    // Reads the audio properties at average accuracy, which loadDuration needs later.
    TagLib::FileRef tagFile(stream.get(), true, TagLib::AudioProperties::Average);
    // Null when no TagLib reader takes the file, invalid when one takes it but cannot parse it;
    // both give no source.
    if (tagFile.isNull() || !tagFile.file()->isValid())
        return nullptr;
    return std::unique_ptr<TagLibMetadataSource>(
        new TagLibMetadataSource(file, std::move(stream), std::move(tagFile)));
}

TagLibMetadataSource::TagLibMetadataSource(const OpenedAudioFile &audioFile,
                                           std::unique_ptr<TagLibDescriptorStream> stream, TagLib::FileRef file)
    : m_audioFile(audioFile)
    , m_stream(std::move(stream))
    , m_file(std::move(file))
{
}

MetadataLoad<QList<MetadataItem>> TagLibMetadataSource::loadMetadata()
{
    // Always a success: a file with no tags gives an empty list.
    return MetadataLoad<QList<MetadataItem>>::success(itemsOf(m_file.file()));
}

QList<MetadataItem> TagLibMetadataSource::leadingId3v2Items(const OpenedAudioFile &audioFile)
{
    // TagLib's MPEG reader finds the tag whatever audio follows it.
    TagLibDescriptorStream stream(audioFile);
    // The audio properties are not read (false), since only the tag is wanted; the stream lives
    // only for this call.
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    QList<MetadataItem> items;
    // A file that did not open, or that has no ID3v2 tag, gives an empty list.
    if (file.isOpen() && file.hasID3v2Tag())
        appendId3v2Items(*file.ID3v2Tag(), items);
    return items;
}

MetadataLoad<double> TagLibMetadataSource::loadDuration()
{
    const TagLib::AudioProperties *properties = m_file.audioProperties();
    // Without audio properties there is no length to give, so this is the one failure.
    if (!properties)
        return MetadataLoad<double>::failure(QStringLiteral("The audio stream could not be read"));
    if (const auto counted = countedMpegLength())
        return MetadataLoad<double>::success(*counted);
    // TagLib's length in milliseconds, as seconds: 215340 ms gives 215.34.
    return MetadataLoad<double>::success(properties->lengthInMilliseconds() / 1000.0);
}

std::optional<double> TagLibMetadataSource::countedMpegLength() const
{
    auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(m_file.file());
    // Any other format, or an MP3 without audio properties, keeps TagLib's own length.
    if (!mpeg || !mpeg->audioProperties())
        return std::nullopt;
    QIODevice &device = m_audioFile.fromStart();
    // Where a Xing, Info or VBRI frame gave TagLib the frame count, its length holds if the audio
    // ends where that frame says, which one small read tells. The frame is looked for where TagLib
    // looks first, right after the ID3v2 tag; should it lie further on, the walker finds it itself.
    if (const TagLib::MPEG::XingHeader *header = mpeg->audioProperties()->xingHeader()) {
        // completeTagSize counts the tag's header, frames, padding and footer, so the header frame
        // is looked for right after them; with no ID3v2 tag it is looked for at byte 0.
        const qint64 headerStart = mpeg->hasID3v2Tag() ? mpeg->ID3v2Tag()->header()->completeTagSize() : 0;
        // When the audio ends where the header frame says, TagLib's length already holds, so no
        // count is made.
        if (MpegFrameWalker::endsAsStated(device, headerStart, header->totalFrames(), header->totalSize()))
            return std::nullopt;
    }
    // The walker may itself find no length; loadDuration then falls back to TagLib's.
    return MpegFrameWalker::countedLength(device);
}
