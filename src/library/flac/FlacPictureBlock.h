#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// The body of a FLAC PICTURE block (big-endian numbers): picture type, MIME length and text,
// description length and text, width, height, depth, colour count, data length and data.
// Every picture type and image format is accepted; nothing here decodes the image.
namespace FlacPictureBlock {

// The picture data exactly as stored, or none when a length runs past the body. A body needs
// at least 33 bytes; a data length of 0 gives a present, empty result.
std::optional<QByteArray> parseFLACPictureBlock(QByteArrayView body);

} // namespace FlacPictureBlock
