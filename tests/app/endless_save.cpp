// Saves one large document through JsonDocumentFile::writeAtomically over and over until it is
// killed, so that a test can kill a real save between writing its temporary file and renaming it.
//   endless_save <document path> <megabytes>
#include "JsonSupport.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: endless_save <document path> <megabytes>\n");
        return 2;
    }
    const QString path = QFile::decodeName(argv[1]);
    const qsizetype megabytes = std::atoi(argv[2]);
    // Large, so that each write lasts long enough to be caught while the temporary file is there.
    const QByteArray bytes = "{\"padding\":\"" + QByteArray(megabytes * 1024 * 1024, 'x') + "\"}";
    for (;;) {
        QString error;
        if (!JsonDocumentFile::writeAtomically(path, bytes, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
}
