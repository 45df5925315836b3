// The element-set dialog behind servers whose first reply carries a page
// (a relocation to another file name, or a 401 before the URL's credentials
// are sent), over http and https: the row's document is the last reply's,
// its sets are read, and nothing of the page is left in the kepler folder.
// A link planted where the document was once written is not followed.
#include "shell/ui/MainForm.h"
#include "support/SchemeTest.h"
#include "support/ModalCatcher.h"
#include "support/PageFirstSite.h"
#include "support/PlantedLink.h"
#include "support/TestEnv.h"
#include "tracking/TrackingFixtures.h"
#include "tracking/ui/KeplerDlg.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nettest;
using namespace trackingfixtures;

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class KeplerDlgPageFirst : public nettest::SchemeTest {
protected:
    void SetUp() override
    {
        weather = ReadAll(testenv::SharedDataPath(kElementFile));
        if (weather.isEmpty())
            SKIP_MISSING("missing " << kElementFile);
        SchemeTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        form = std::make_unique<TMainForm>();
    }
    void TearDown() override
    {
        if (form)
            form->close();
    }

    QByteArray weather;
    ModalCatcher boxes;
    std::unique_ptr<TMainForm> form;
};

TEST_P(KeplerDlgPageFirst, TheRowsDocumentIsTheLastRepliesAndNothingElseIsLeft)
{
    const QDir kepler(form->Folders().GetKeplerDir());
    for (const PageFirstCase& c : kPageFirstCases) {
        SCOPED_TRACE(c.name);
        for (const QString& name : kepler.entryList({"elements.txt*", "weather.txt*"}, QDir::Files))
            QFile::remove(kepler.filePath(name));
        PageFirstSite site(c.kind, DocumentReply(weather, "text/plain", "Sun, 31 Oct 2021 12:00:00 GMT"),
                           "elements.txt", "weather.txt", Tls());
        KeplerDlg->Memo->clear();
        KeplerDlg->SetRows(TSourceKind::CurrentData, {{site.StartUrl(), "N/A", "Weather", "Yes"}});
        KeplerDlg->DownloadBtnClick();
        const QString log = KeplerDlg->Memo->toPlainText();
        EXPECT_EQ(site.PagesSent(), 1);
        EXPECT_FALSE(log.contains("Download failed !")) << log.toStdString();
        // The list keeps the sets of the cases before: they come again as duplicates.
        EXPECT_TRUE(log.contains("Nr of satellites read : 53") || log.contains("Nr of duplicates: 53"))
            << log.toStdString();
        const QString document = c.kind == PageFirst::Unauthorized401 ? "elements.txt" : "weather.txt";
        EXPECT_TRUE(ReadAll(kepler.filePath(document)) == weather);
        EXPECT_EQ(kepler.entryList({"elements.txt*", "weather.txt*"}, QDir::Files), QStringList({document}))
            << "no page and no partial file left";
        EXPECT_TRUE(kepler.entryList({"*.tmp", "*.part"}, QDir::Files).isEmpty());
    }
}

TEST_P(KeplerDlgPageFirst, ALinkAtTheOldPartialFileNameIsNotFollowed)
{
    ScriptedSite site([this](const QByteArray&) { return DocumentReply(weather, "text/plain"); }, Tls());
    const QDir kepler(form->Folders().GetKeplerDir());
    const QString document = kepler.filePath("weather.txt");
    QFile::remove(document);
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("outside.txt");
    testlinks::PlantLink(document + ".part", target);
    KeplerDlg->Memo->clear();
    KeplerDlg->SetRows(TSourceKind::CurrentData, {{site.Origin() + "/weather.txt", "N/A", "Weather", "Yes"}});
    KeplerDlg->DownloadBtnClick();
    const QString log = KeplerDlg->Memo->toPlainText();
    EXPECT_FALSE(log.contains("Download failed !")) << log.toStdString();
    EXPECT_TRUE(log.contains("Nr of satellites read : 53")) << log.toStdString();
    EXPECT_EQ(testlinks::ReadFileBytes(target), testlinks::kSomeoneElses) << "the sets were written through the link";
    EXPECT_TRUE(testlinks::IsRegularFile(document)) << "the document became a link";
    EXPECT_TRUE(ReadAll(document) == weather);
    EXPECT_TRUE(kepler.entryList({"*.tmp"}, QDir::Files).isEmpty()) << "no temporary file left";
}

INSTANTIATE_TEST_SUITE_P(Schemes, KeplerDlgPageFirst, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "https" : "http"; });

}  // namespace
