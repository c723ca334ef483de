// The English translation is complete and current: every source text holding
// a Chinese character has a finished English translation without Chinese in
// it, and lupdate run over the sources changes nothing in the .ts file.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

bool hasChinese(const QString& text) {
    static const QRegularExpression han(QStringLiteral(R"(\p{Han})"));
    return han.match(text).hasMatch();
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Entry {
    QString context;
    QString source;
    QString translation;
    QString type; // "unfinished", "vanished", "obsolete" or empty when finished
};

std::vector<Entry> entries(const QByteArray& ts) {
    std::vector<Entry> found;
    QXmlStreamReader xml(ts);
    QString context;
    Entry entry;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == u"name")
            context = xml.readElementText();
        else if (xml.name() == u"source")
            entry = {context, xml.readElementText(), {}, {}};
        else if (xml.name() == u"translation") {
            entry.type = xml.attributes().value(QStringLiteral("type")).toString();
            entry.translation = xml.readElementText();
            found.push_back(entry);
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return found;
}

const QStringList kTranslations = QStringLiteral(TAPLAB_TRANSLATIONS).split(u';');

TEST(Translations, EveryChineseTextHasAFinishedTranslation) {
    for (const QString& ts : kTranslations) {
        const auto found = entries(contents(ts));
        ASSERT_GT(found.size(), 200u) << ts.toStdString();
        for (const Entry& e : found) {
            if (!hasChinese(e.source)) continue;
            SCOPED_TRACE((e.context + QStringLiteral(": ") + e.source).toStdString());
            EXPECT_EQ(e.type, QString());
            EXPECT_FALSE(e.translation.isEmpty());
            EXPECT_FALSE(hasChinese(e.translation)) << e.translation.toStdString();
            // The same placeholders, so that arg() fills them all.
            static const QRegularExpression place(QStringLiteral("%[0-9]"));
            QStringList wanted, given;
            for (const auto& m : place.globalMatch(e.source))
                wanted << m.captured();
            for (const auto& m : place.globalMatch(e.translation))
                given << m.captured();
            wanted.sort();
            given.sort();
            EXPECT_EQ(given, wanted);
        }
    }
}

TEST(Translations, LupdateFindsNothingNew) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString& ts : kTranslations) {
        const QString copy = dir.filePath(ts.section(u'/', -1));
        ASSERT_TRUE(QFile::copy(ts, copy));
        QStringList arguments = QStringLiteral(TAPLAB_LUPDATE_OPTIONS).split(u',');
        arguments << QStringLiteral("-silent") << QStringLiteral("@" TAPLAB_TRANSLATED_SOURCES)
                  << QStringLiteral("-ts") << copy;
        QProcess lupdate;
        lupdate.start(QStringLiteral(TAPLAB_LUPDATE), arguments);
        ASSERT_TRUE(lupdate.waitForFinished(120000));
        ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();
        EXPECT_EQ(contents(copy), contents(ts))
            << ts.toStdString() << " is stale: cmake --build <build> --target update_translations";
    }
}

TEST(Translations, ASourceTextWithoutTranslationIsCaught) {
    const QByteArray ts = R"(<TS><context><name>x</name>
<message><source>清卡</source><translation type="unfinished"></translation></message>
<message><source>Exit</source><translation type="unfinished"></translation></message>
</context></TS>)";
    const auto found = entries(ts);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].context, QStringLiteral("x"));
    EXPECT_EQ(found[0].type, QStringLiteral("unfinished"));
    EXPECT_TRUE(hasChinese(found[0].source));
    EXPECT_FALSE(hasChinese(found[1].source));
}

} // namespace
