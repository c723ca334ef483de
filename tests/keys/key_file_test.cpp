#include "keys/key_file.h"
#include "keys/key_file_format.h"

#include "gtest_printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using keys::KeyFileRead;

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

std::string repeated(const std::string& entry, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += entry;
    return text;
}

TEST(KeyFileFormat, ParsesTheEntriesTheRowsNeed) {
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t rows;
        std::optional<std::vector<std::string>> entries;
    };
    const std::string sixteen = repeated("5E2D9C417A0B", 16);
    const Case cases[] = {
        {"empty", "", 16, std::nullopt},
        {"one byte", "5", 16, std::nullopt},
        {"one byte short", sixteen.substr(0, 191), 16, std::nullopt},
        {"exact", sixteen, 16, std::vector<std::string>(16, "5E2D9C417A0B")},
        {"longer: the rest is ignored", sixteen + "FFFFFFFFFFFF", 16,
         std::vector<std::string>(16, "5E2D9C417A0B")},
        {"lower case stays", "a0a1a2a3a4a5", 1, std::vector<std::string>{"a0a1a2a3a4a5"}},
        {"a zero byte ends its entry", std::string("A0A1\0A2A3A4A5", 12) + "B0B1B2B3B4B5", 2,
         std::vector<std::string>{"A0A1", "B0B1B2B3B4B5"}},
        {"no rows", "", 0, std::vector<std::string>{}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keys::parseKeyFile(bytesOf(c.bytes), c.rows), c.entries) << c.what;
}

TEST(KeyFileFormat, WritesTwelveBytesAnEntry) {
    const std::vector<std::string> entries{"5E2D9C417A0B", "SHORT", "TOOLONGBYFOUR0000"};
    const auto bytes = keys::formatKeyFile(entries);
    ASSERT_EQ(bytes.size(), 36u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 12), "5E2D9C417A0B");
    EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 24), std::string("SHORT\0\0\0\0\0\0\0", 12));
    EXPECT_EQ(std::string(bytes.begin() + 24, bytes.end()), "TOOLONGBYFOU");
}

class KeyFileOnDisk : public ::testing::Test {
protected:
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    static QByteArray contents(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

TEST_F(KeyFileOnDisk, RoundTripsForEveryRowCount) {
    for (int rows : {16, 40, 64}) {
        std::vector<QString> entries;
        for (int i = 0; i < rows; ++i)
            entries.push_back(QStringLiteral("%1").arg(i, 12, 16, QChar(u'0')).toUpper());
        const QString file = path(QStringLiteral("keys%1.key").arg(rows));
        ASSERT_TRUE(keys::writeKeyFile(file, entries));
        EXPECT_EQ(contents(file).size(), rows * 12) << "no terminators, separators or line ends";
        const KeyFileRead read = keys::readKeyFile(file, rows);
        EXPECT_EQ(read.outcome, KeyFileRead::Outcome::Read);
        EXPECT_EQ(read.entries, entries);
    }
}

TEST_F(KeyFileOnDisk, S70FileOnMifareOneAndShortFiles) {
    const QString s70 = path("s70.key");
    ASSERT_TRUE(keys::writeKeyFile(s70, std::vector<QString>(40, "2F86A5C3E19D")));
    const KeyFileRead sixteen = keys::readKeyFile(s70, 16);
    EXPECT_EQ(sixteen.outcome, KeyFileRead::Outcome::Read);
    EXPECT_EQ(sixteen.entries, std::vector<QString>(16, "2F86A5C3E19D"));

    EXPECT_EQ(keys::readKeyFile(s70, 64).outcome, KeyFileRead::Outcome::TooShort);
    EXPECT_TRUE(keys::readKeyFile(s70, 64).entries.empty());
    EXPECT_EQ(keys::readKeyFile(path("missing.key"), 16).outcome, KeyFileRead::Outcome::CannotOpen);
}

TEST_F(KeyFileOnDisk, SaveReplacesTheWholeFileOrNothing) {
    const QString file = path("keys.key");
    ASSERT_TRUE(keys::writeKeyFile(file, std::vector<QString>(64, "7C41E9D0B236")));
    ASSERT_TRUE(keys::writeKeyFile(file, std::vector<QString>(16, "5E2D9C417A0B")));
    EXPECT_EQ(contents(file), QByteArray("5E2D9C417A0B").repeated(16));

    // A place that cannot take the file leaves nothing behind.
    EXPECT_FALSE(keys::writeKeyFile(dir.path(), std::vector<QString>(16, "5E2D9C417A0B")));
    EXPECT_FALSE(keys::writeKeyFile(path("no/such/folder/keys.key"), {}));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keys.key"});
}

} // namespace
