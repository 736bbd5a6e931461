#pragma once

#include "OpenedAudioFile.h"

#include <QByteArray>

#include <taglib/tiostream.h>

// TagLib's view of an opened audio file: reads go to its descriptor (pread, at a position of the
// stream's own), never to the path, and never through a C stream. It keeps what TagLib's
// FileStream guarantees a reader: a read of more than the file holds allocates no more than the
// file (here: than what is left of it), a short read at the end, seeks past the end allowed and
// before the start ignored, tell(), the current length, and writes refused (always read-only).
class TagLibDescriptorStream : public TagLib::IOStream
{
public:
    explicit TagLibDescriptorStream(OpenedAudioFile file);

    // The file's real path, so that TagLib tells the format by its extension.
    TagLib::FileName name() const override { return m_name.constData(); }
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector &) override {}
    void insert(const TagLib::ByteVector &, unsigned long, unsigned long) override {}
    void removeBlock(unsigned long, unsigned long) override {}
    bool readOnly() const override { return true; }
    bool isOpen() const override { return m_file.isOpen(); }
    void seek(long offset, Position p = Beginning) override;
    long tell() const override { return m_position; }
    long length() override;
    void truncate(long) override {}

private:
    OpenedAudioFile m_file;
    QByteArray m_name;
    long m_position = 0;
};
