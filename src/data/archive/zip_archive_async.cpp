// The asynchronous form of the file reader, apart from the codec so that the
// codec holds no coroutine (the fuzz build instruments it).
#include "data/archive/zip_archive.h"

namespace zm::archive {

QCoro::Task<std::optional<ZipEntry>> ZipArchive::readSingleEntryFromFile(QString path, QString name, qint64 maxSize)
{
    // The file work is short (tail, directory, one entry) and runs on the
    // caller's event loop, outside any transaction of the caller.
    co_return readSingleEntryFromFileNow(path, name, maxSize);
}

} // namespace zm::archive
