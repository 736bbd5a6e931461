#pragma once

class QIODevice;

namespace OggStream {

// Whether the file begins with "OggS". Leaves the file at offset 0 when it does, ready for a
// page reader's pass.
bool startsWithCapturePattern(QIODevice &file);

} // namespace OggStream
