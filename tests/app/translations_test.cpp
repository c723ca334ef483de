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

// What is wrong with the translation of each text that holds Chinese: one
// line a fault, with the context and the source text.
QStringList faults(const std::vector<Entry>& found) {
    static const QRegularExpression place(QStringLiteral("%[0-9]"));
    const auto placeholders = [](const QString& text) {
        QStringList list;
        for (const auto& m : place.globalMatch(text))
            list << m.captured();
        list.sort();
        return list;
    };
    QStringList said;
    for (const Entry& e : found) {
        if (!hasChinese(e.source)) continue;
        const QString where = e.context + QStringLiteral(": ") + e.source + QStringLiteral(": ");
        if (!e.type.isEmpty()) said << where + e.type;
        if (e.translation.isEmpty()) said << where + QStringLiteral("no translation");
        if (hasChinese(e.translation)) said << where + QStringLiteral("Chinese in ") + e.translation;
        // The same placeholders, so that arg() fills them all.
        if (placeholders(e.translation) != placeholders(e.source))
            said << where + QStringLiteral("other placeholders in ") + e.translation;
    }
    return said;
}

const QStringList kTranslations = QStringLiteral(TAPLAB_TRANSLATIONS).split(u';');

TEST(Translations, EveryChineseTextHasAFinishedTranslation) {
    for (const QString& ts : kTranslations) {
        const auto found = entries(contents(ts));
        ASSERT_GT(found.size(), 200u) << ts.toStdString();
        EXPECT_EQ(faults(found), QStringList{}) << ts.toStdString();
    }
}

// The check above finds each kind of fault, and passes what is right.
TEST(Translations, TheCheckFindsEveryKindOfFault) {
    const QByteArray ts = R"(<TS><context><name>x</name>
<message><source>清卡</source><translation type="unfinished"></translation></message>
<message><source>读卡</source><translation>读 card</translation></message>
<message><source>第%1扇区</source><translation>Sector</translation></message>
<message><source>写卡 %1</source><translation>Write %1</translation></message>
<message><source>Exit</source><translation type="unfinished"></translation></message>
</context></TS>)";
    EXPECT_EQ(faults(entries(ts)),
              (QStringList{QStringLiteral("x: 清卡: unfinished"), QStringLiteral("x: 清卡: no translation"),
                           QStringLiteral("x: 读卡: Chinese in 读 card"),
                           QStringLiteral("x: 第%1扇区: other placeholders in Sector")}));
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

} // namespace
