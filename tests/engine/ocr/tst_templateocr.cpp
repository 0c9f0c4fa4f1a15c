#include "rigtrace.h"
#include "stillpage.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Template recognition of the primary camera's frame: the fields a template file
// names, read in one reply, and every way it can fail.
class TemplateOcrTest : public QObject
{
    Q_OBJECT
private slots:
    void templateRecognition_data();
    void templateRecognition();
};

namespace {

QJsonArray fieldList(const QList<QPair<QString, QString>> &fields)
{
    QJsonArray list;
    for (const auto &field : fields)
        list.append(QJsonArray{field.first, field.second});
    return list;
}

}  // namespace

void TemplateOcrTest::templateRecognition_data()
{
    QTest::addColumn<QString>("templateText");  // empty: no template file
    QTest::addColumn<bool>("backslashes");      // the page writes the path with backslashes
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QJsonObject>("extra");
    QTest::addColumn<QStringList>("expected");

    const QString twoFields = QStringLiteral("# account form\nName\n\nNote\n");
    const QJsonObject twoResults{
        {"templateOcr", QJsonObject{{"fields", fieldList({{"Name", "Li:Lei"}, {"Note", "a;b"}})}}}};
    const QStringList twoReplies{"DiscernOCRTempl_createTempl", "DiscernOCRTempl_result:Name:Li:Lei;Note:a;b;"};

    QTest::newRow("values with : and ; pass as they are") << twoFields << false << "two" << twoResults << twoReplies;
    QTest::newRow("path with backslashes") << twoFields << true << "two" << twoResults << twoReplies;
    // The template file lists more fields than the result holds: only the held ones are read.
    QTest::newRow("result with fewer fields than the template")
        << "Name\nNote\nAddress\n"
        << false << "two" << QJsonObject{{"templateOcr", QJsonObject{{"fields", fieldList({{"Name", "Wang"}})}}}}
        << QStringList{"DiscernOCRTempl_createTempl", "DiscernOCRTempl_result:Name:Wang;"};
    QTest::newRow("no result") << twoFields << false << "two"
                               << QJsonObject{{"templateOcr", QJsonObject{{"result", false}}}}
                               << QStringList{"DiscernOCRTempl_createTempl", "DiscernOCRTempl_result:"};
    QTest::newRow("template not loadable")
        << "" << false << "two" << twoResults << QStringList{"DiscernOCRTempl:createImagefail"};
    QTest::newRow("template without fields")
        << "# nothing\n"
        << false << "two" << twoResults << QStringList{"DiscernOCRTempl:createImagefail"};
    QJsonObject refused = twoResults;
    refused.insert("fail", QJsonObject{{"QuorlGlobal_DiscernTempl", true}});
    QTest::newRow("recognition does not start")
        << twoFields << false << "two" << refused << QStringList{"DiscernOCRTempl_createTempl", "DiscernOCRTempl:fail"};
    QTest::newRow("no primary video") << twoFields << false << "" << twoResults << QStringList();
}

void TemplateOcrTest::templateRecognition()
{
    QFETCH(QString, templateText);
    QFETCH(bool, backslashes);
    QFETCH(QString, mode);
    QFETCH(QJsonObject, extra);
    QFETCH(QStringList, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("form.tmpl");
    if (!templateText.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(templateText.toUtf8());
    }
    const QString pagePath = backslashes ? QString(path).replace('/', '\\') : path;

    CameraRig rig(stillCameras(), extra);
    auto page = openLoadedPage(rig, mode);
    QVERIFY(page);
    QVERIFY(page->call("get_functionTypes", {"DiscernOCRTempl", pagePath, "", ""}));
    QCOMPARE(replies(*page), expected);
    QVERIFY(rig.stop());

    // The path goes to the library as the page wrote it here; the template engine
    // is started and shut down once; every template and frame is released.
    QCOMPARE(traceCalls(rig, {"QuorlGlobal_CreateTemplFromFile"}).size(), 1);
    QVERIFY(traceCalls(rig, {"QuorlGlobal_CreateTemplFromFile"})
                .first()
                .startsWith("QuorlGlobal_CreateTemplFromFile(\"" + pagePath + "\", 0)"));
    QCOMPARE(traceCalls(rig, {"QuorlGlobal_InitTemplOcr"}), QStringList{"QuorlGlobal_InitTemplOcr() = 1"});
    QCOMPARE(traceCalls(rig, {"QuorlGlobal_DeinitTemplOcr"}), QStringList{"QuorlGlobal_DeinitTemplOcr() = 1"});
    QCOMPARE(rig.traceErrors(), QStringList());
}

QTEST_GUILESS_MAIN(TemplateOcrTest)
#include "tst_templateocr.moc"
