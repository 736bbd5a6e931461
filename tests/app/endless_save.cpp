// Saves one large document through JsonDocumentFile::writeAtomically over and over until it is
// killed, so that a test can kill a real save part-way: through an unnamed temporary file, or with
// "named" through one named from the start, as where the file system has no unnamed files.
//   endless_save <document path> <megabytes> [named]
#include "JsonSupport.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char *argv[])
{
    if (argc != 3 && !(argc == 4 && std::strcmp(argv[3], "named") == 0)) {
        std::fprintf(stderr, "usage: endless_save <document path> <megabytes> [named]\n");
        return 2;
    }
    const auto temporary = argc == 4 ? JsonDocumentFile::TemporaryFile::named : JsonDocumentFile::TemporaryFile::unnamed;
    const QString path = QFile::decodeName(argv[1]);
    const qsizetype megabytes = std::atoi(argv[2]);
    // Large, so that each write lasts long enough to be caught while the temporary file is there.
    const QByteArray bytes = "{\"padding\":\"" + QByteArray(megabytes * 1024 * 1024, 'x') + "\"}";
    for (;;) {
        QString error;
        if (!JsonDocumentFile::writeAtomically(path, bytes, &error, temporary)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
}
