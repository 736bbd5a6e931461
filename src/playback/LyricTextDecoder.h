#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// Turns the bytes of a lyric file into text, whichever system wrote it: lyric files come in
// UTF-16 from Windows editors, in GBK, Big5 or Shift-JIS from older players and download sites,
// and in a Windows code page from taggers.
namespace LyricTextDecoder {

// The text of the bytes. A byte-order mark decides (UTF-8, UTF-16 or UTF-32, big or little end);
// else valid UTF-8 stays UTF-8; else uchardet names the encoding. A byte that does not fit the
// encoding becomes U+FFFD and the rest still reads. None when the detector names no encoding
// (binary junk, too little text to tell) or names one that no converter here knows.
std::optional<QString> decode(QByteArrayView bytes);

} // namespace LyricTextDecoder
