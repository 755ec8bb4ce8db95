/*
 * Checks readZipEntries on archives from buildZip and on some made by the zip command. Valid ones
 * are compared by entry names, order and bytes; refused ones go through refusalOf, which turns the
 * thrown Failure into its message. Most damaged archives are one good archive with a few bytes
 * overwritten at a known field. The size tests also measure the memory of this process through
 * Linux's /proc, so the peak has to be reset just before the read that is measured.
 */
#include "data/import/zip_entries.h"

#include "data/import/zip_builder.h"
#include "support/failure_expect.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

namespace zm::test {
using namespace zm::imports;

namespace {

// Returns the refusal's message, or "read" when the archive was accepted, so an unexpected success
// shows up as a plain text mismatch. Exceptions of other types pass through to the test.
QString refusalOf(const QByteArray& bytes, const QString& label = QStringLiteral(".zip"))
{
    try {
        readZipEntries(bytes, label);
    } catch (const Failure& f) {
        EXPECT_EQ(f.code(), FailureCode::validation);
        return f.message();
    }
    return QStringLiteral("read");
}

QStringList entryNamesOf(const ZipEntryMap& map)
{
    QStringList names;
    for (const auto& e : map.entries())
        names.append(e.first);
    return names;
}

// The archive Info-ZIP's `zip` makes of the files in `files` with `options`.
QByteArray infoZip(const QStringList& options, const std::vector<std::pair<QString, QByteArray>>& files)
{
    TempDir dir;
    QStringList names;
    for (const auto& [name, bytes] : files) {
        // The file is closed at the end of each pass, which flushes it; zip starts only after the
        // loop and so sees complete files.
        QFile f(dir.path() + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        names.append(name);
    }
    QProcess zip;
    // Running inside the folder lets the files be named without a path, so the archive's entries
    // carry just these names.
    zip.setWorkingDirectory(dir.path());
    zip.start(QStringLiteral("zip"),
              QStringList{QStringLiteral("-q")} + options + QStringList{QStringLiteral("out.zip")} + names);
    EXPECT_TRUE(zip.waitForFinished(60000));
    EXPECT_EQ(zip.exitCode(), 0) << zip.readAllStandardError().toStdString();
    QFile out(dir.path() + "/out.zip");
    EXPECT_TRUE(out.open(QIODevice::ReadOnly));
    return out.readAll();
}

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// The two checks are nested because a preprocessor without __has_feature could not parse the call.
// Such a compiler takes the outer branch and gets false.
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// A line of /proc/self/status in bytes ("VmRSS:", "VmHWM:").
qint64 statusBytes(const char* key)
{
    // The line reads like "VmRSS:   1234 kB". stoll skips the blanks and stops before the unit,
    // and 1234 * 1024 gives bytes. The result is 0 when no line has the key.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(std::strlen(key))) * 1024;
    return 0;
}

// Writing 5 sets the process's peak (VmHWM) back to its present resident size. The temporary
// stream flushes when it is destroyed at the end of the statement.
void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

} // namespace

TEST(ZipEntriesTest, ReadsStoredAndDeflatedEntriesInDirectoryOrder)
{
    // The comment has the greatest length its 16-bit field can hold, which puts the end record as
    // far from the end of the file as it can be.
    const QByteArray zip = buildZip({{"b.txt", "bravo", 0}, {"a.txt", QByteArray(5000, 'a')}, {"b.txt", "again", 0}},
                                    QByteArray(65535, 'c'));
    const ZipEntryMap map = readZipEntries(zip);
    // A repeated name keeps its first place in the order but takes the bytes of the last entry.
    EXPECT_EQ(entryNamesOf(map), (QStringList{"b.txt", "a.txt"}));
    EXPECT_EQ(*map.find("b.txt"), QByteArray("again"));
    EXPECT_EQ(*map.find("a.txt"), QByteArray(5000, 'a'));
    // Method 8 with zero stored bytes is not even an empty DEFLATE stream, yet it must read as an
    // empty entry.
    EXPECT_EQ(readZipEntries(buildZip({{"empty", QByteArray(), 8, 0, QByteArray()}})).find("empty")->size(), 0);
}

TEST(ZipEntriesTest, NamesAreNormalisedAndUnsafeOnesSkipped)
{
    const QByteArray gbkName("\xD5\xCB\xB5\xA5.csv"); // "账单.csv" in GBK
    // The first four names climb out of the archive or are folders, and they are skipped without
    // failing the read. A leading slash or backslash is merely removed. Flag 0x800 marks a name as
    // UTF-8, where a bad byte becomes U+FFFD.
    const QByteArray zip = buildZip({
        {"../evil.png", "x"},
        {"dir/", ""},
        {"/", ""},
        {"a/../../b.png", "x"},
        {"\\dir\\a.png", "png"},
        {"//lead.txt", "l"},
        {gbkName, "g"},
        {QString::fromUtf8("帐单.xlsx").toUtf8(), "u", 8, 0x800},
        {"bad\xFF.txt", "r", 8, 0x800},
    });
    EXPECT_EQ(entryNamesOf(readZipEntries(zip)),
              (QStringList{"dir/a.png", "lead.txt", QString::fromUtf8("账单.csv"), QString::fromUtf8("帐单.xlsx"),
                           QString::fromUtf8("bad\xEF\xBF\xBD.txt")}));
    // Without the flag, valid UTF-8 still wins over GBK, in which these two bytes would also form
    // a character. Bytes valid in neither become one U+FFFD each.
    EXPECT_EQ(decodeZipEntryName(QByteArray("\xC3\xA9"), 0), QString::fromUtf8("é"));
    EXPECT_EQ(decodeZipEntryName(QByteArray("\x80\x80"), 0), QString::fromUtf8("\xEF\xBF\xBD\xEF\xBF\xBD"));
}

TEST(ZipEntriesTest, ContainerRefusalsNameTheLabel)
{
    QByteArray zip = buildZip({{"a.txt", "hello"}});
    const qsizetype end = zip.lastIndexOf("PK\x05\x06");
    const qsizetype central = zip.indexOf("PK\x01\x02");
    // Overwrites as many bytes as it is given, so the length and the other offsets stay put and
    // each case differs in one field only.
    const auto patched = [&](qsizetype at, QByteArray with) {
        QByteArray b = zip;
        b.replace(at, with.size(), with);
        return b;
    };
    // Offsets in a directory record: 8 flags, 10 method, 20 stored size, 24 uncompressed size, 28
    // name length, 42 local header offset. In the end record 16 is the directory's offset.
    // Declared size 0x08000001 is 128 MiB plus one byte. Byte 30 + 5 is the first of the
    // compressed data, after the local header and "a.txt"; 0xFF there names a block type that
    // DEFLATE reserves.
    const std::vector<std::pair<QByteArray, QString>> cases = {
        {QByteArray(21, 'P'), "无效的 .zip 压缩容器"},
        {QByteArray(200, 'x'), "无效的 .zip 文件（缺少 ZIP 目录尾）"},
        {patched(end + 16, QByteArray("\xFF\xFF\x00\x00", 4)), ".zip 压缩目录已损坏"},
        {patched(central, "PK\x01\x09"), ".zip 压缩目录条目损坏"},
        {patched(central + 8, QByteArray("\x01\x00", 2)), "暂不支持带密码加密的 .zip 文件"},
        {patched(central + 28, QByteArray("\xFF\x00", 2)), ".zip 条目名称超出边界"},
        {patched(central + 10, QByteArray("\x0C\x00", 2)), ".zip 使用了不支持的压缩算法 (12)"},
        {patched(central + 24, QByteArray("\x01\x00\x00\x08", 4)), ".zip 解压体积超出安全上限"},
        {patched(central + 24, QByteArray("\xFF\xFF\xFF\xFF", 4)), ".zip 解压体积超出安全上限"},
        {patched(0, "PK\x03\x09"), ".zip 本地文件头损坏"},
        {patched(central + 42, QByteArray("\xFF\x00\x00\x00", 4)), ".zip 本地文件头损坏"},
        {patched(central + 20, QByteArray("\xFF\xFF\x00\x00", 4)), ".zip 压缩数据越界"},
        {patched(30 + 5, QByteArray("\xFF\xFF\xFF", 3)), ".zip 压缩流损坏"},
    };
    for (const auto& [bytes, message] : cases)
        EXPECT_EQ(refusalOf(bytes), message) << message.toStdString();
    EXPECT_EQ(refusalOf(QByteArray(21, 'P'), QStringLiteral(".xlsx")), QStringLiteral("无效的 .xlsx 压缩容器"));
    // A central directory that runs out before its announced entries ends quietly.
    EXPECT_EQ(readZipEntries(patched(end + 8, QByteArray("\x05\x00\x05\x00", 4))).size(), 1);
}

TEST(ZipEntriesTest, TooManyEntriesAreRefusedBeforeAnyIsRead)
{
    std::vector<ZipBuildEntry> entries;
    for (int i = 0; i < 10000; ++i)
        entries.push_back({QByteArray::number(i), "", 0});
    // 10000 entries are the most that are accepted; one more refuses the whole archive.
    EXPECT_EQ(readZipEntries(buildZip(entries)).size(), 10000);
    entries.push_back({"one-more", "", 0});
    EXPECT_EQ(refusalOf(buildZip(entries)), QStringLiteral(".zip 压缩包条目数量超出安全上限"));
}

TEST(ZipEntriesTest, InflationIsCountedWhileItRunsNotByDeclaredSizes)
{
    // 129 MiB of zeros that declare 1 KB: refused while inflating, without
    // ever holding much more than the limit.
    const QByteArray bomb = rawDeflateZeros(129LL << 20);
    EXPECT_LT(bomb.size(), 200000);
    const QByteArray archive = buildZip({{"bomb.bin", QByteArray(), 8, 0, bomb, 1024}});
    // Done after the bomb is built, so the peak read later belongs to the refusal and not to
    // building the archive.
    resetPeakResident();
    const qint64 before = statusBytes("VmRSS:");
    EXPECT_EQ(refusalOf(archive), QStringLiteral(".zip 解压体积超出安全上限"));
    // Under AddressSanitizer freed buffers stay resident in its quarantine;
    // the figure counts in an ordinary build (the benchmark reports it too).
    if (!kAddressSanitizer)
        EXPECT_LT(statusBytes("VmHWM:") - before, 200LL << 20);
    // Two entries of 100 MiB each, declared small: the second passes the total.
    const QByteArray hundred = rawDeflateZeros(100LL << 20);
    // One entry of 100 MiB is accepted in spite of its declared 10 bytes, so the refusal below
    // comes from the sum of both.
    EXPECT_EQ(readZipEntries(buildZip({{"one", QByteArray(), 8, 0, hundred, 10}})).find("one")->size(), 100LL << 20);
    EXPECT_EQ(refusalOf(buildZip({{"one", QByteArray(), 8, 0, hundred, 10}, {"two", QByteArray(), 8, 0, hundred, 10}})),
              QStringLiteral(".zip 解压体积超出安全上限"));
    // Stored bytes count toward the same total.
    _BoundedInflateSink sink(QStringLiteral(".xlsx"), kMaxZipInflatedBytes - 3);
    EXPECT_TRUE(sink.add("abc", 3));
    EXPECT_FAILURE(sink.add("d", 1), validation, ".xlsx 解压体积超出安全上限");
}

TEST(ZipEntriesTest, InfoZipArchivesReadOrFailWithTheirMessages)
{
    const QByteArray text = QByteArray("date,amount\n").repeated(200);
    const ZipEntryMap plain = readZipEntries(infoZip({}, {{"bill.csv", text}, {"pic.png", "png"}}), ".zip");
    EXPECT_EQ(*plain.find("bill.csv"), text);
    // The options give an encrypted entry here and method 12 below. -fz forces ZIP64 records,
    // which end in the same size message as the declared size 0xFFFFFFFF above.
    EXPECT_EQ(refusalOf(infoZip({"-P", "secret"}, {{"bill.csv", text}})),
              QStringLiteral("暂不支持带密码加密的 .zip 文件"));
    EXPECT_EQ(refusalOf(infoZip({"-Z", "bzip2"}, {{"bill.csv", text}})),
              QStringLiteral(".zip 使用了不支持的压缩算法 (12)"));
    EXPECT_EQ(refusalOf(infoZip({"-fz"}, {{"bill.csv", text}})), QStringLiteral(".zip 解压体积超出安全上限"));
}

} // namespace zm::test
