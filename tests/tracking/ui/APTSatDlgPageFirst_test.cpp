// The status page behind servers whose first reply carries a page (a
// relocation, or a 401 before the URL's credentials are sent), over http
// and https: the copy becomes the last reply's document, or stays when that
// reply brings none, and no temporary file is left. A link planted where the
// download was once written is not followed.
#include "support/SchemeTest.h"
#include "support/ModalCatcher.h"
#include "support/PageFirstSite.h"
#include "support/PlantedLink.h"
#include "support/TestEnv.h"
#include "tracking/ui/APTSatDlg.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nettest;

namespace {

// Returns "<missing>" rather than empty bytes when the file cannot be opened, so a vanished copy
// never equals an expected document or an empty one.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// An empty subclass: SchemeTest's bool parameter picks http or https, and Tls() hands that choice
// to each site built below.
class APTSatDlgPageFirst : public nettest::SchemeTest {};

TEST_P(APTSatDlgPageFirst, TheCopyIsTheLastRepliesDocument)
{
    QFile fixture(testenv::FixturePath("statuspage/status.html"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray page = fixture.readAll();
    const QByteArray oldCopy = "the copy of an earlier download";
    struct Ending {
        const char* name;
        QByteArray reply;
        QByteArray copy;      // afterwards
        QStringList captions;  // of the boxes
        int rows;             // in the grid
        // "N/A" makes the dialog's request unconditional; a date makes it conditional, which is
        // what lets a 304 be a proper answer in the second ending.
        QString stamp;        // the copy's date before: "N/A" asks unconditionally
    };
    // Three endings after the first reply's page: a dated document replaces the copy and fills
    // five rows; a 304 keeps the old copy with the up-to-date box; a 200 with an empty body keeps
    // the old copy and reports a failed download.
    const Ending endings[] = {
        {"the page at 200", DocumentReply(page, "text/html", "Tue, 02 May 2017 10:00:00 GMT"), page, {}, 5, "N/A"},
        {"unchanged", "HTTP/1.0 304 Not Modified\r\n\r\n", oldCopy, {"Information is up-to-date!"}, 0,
         "Mon, 01 May 2017 10:00:00 GMT"},
        {"200 without a document", DocumentReply("", "text/html"), oldCopy, {"Download Failed!"}, 0, "N/A"},
    };
    // Each page-first case is crossed with each ending, and every pairing gets a fresh site,
    // temporary config directory and dialog, so no copy or stored date carries over.
    for (const PageFirstCase& c : kPageFirstCases) {
        for (const Ending& e : endings) {
            SCOPED_TRACE(std::string(c.name) + ", then " + e.name);
            PageFirstSite site(c.kind, e.reply, "status.html", "current.html", Tls());
            QTemporaryDir config;
            TAPTSatDlg dlg;
            dlg.ConfigDir = config.path();
            // The copy is written with oldCopy first, so the endings that must keep it would show
            // any overwrite.
            const QString copy = config.filePath("status.html");
            {
                QFile f(copy);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(oldCopy);
            }
            dlg.StatusURL = site.StartUrl();
            dlg.LastModifiedLabel->setText(e.stamp);  // the registry keeps the last run's date
            ModalCatcher boxes;
            dlg.CheckStatusBtn->click();
            // In every pairing exactly one page goes out before the last reply.
            EXPECT_EQ(site.PagesSent(), 1);
            EXPECT_EQ(boxes.Captions, e.captions) << boxes.Texts.join('|').toStdString();
            EXPECT_EQ(ReadAll(copy), e.copy);
            // Only the copy may remain in the config directory, whether the download replaced it
            // or not.
            EXPECT_EQ(QDir(config.path()).entryList(QDir::Files), QStringList({"status.html"}))
                << "no temporary file and no page left";
            EXPECT_EQ(dlg.GridRows().size(), e.rows);
            EXPECT_EQ(dlg.ApplyStatusBtn->isEnabled(), e.rows > 0);
            // The label takes the reply's date only when a document was read into the grid;
            // otherwise it keeps the stamp set before, which the next request sends back.
            EXPECT_EQ(dlg.LastModifiedLabel->text(), e.rows > 0 ? "Tue, 02 May 2017 10:00:00 GMT" : e.stamp);
        }
    }
}

TEST_P(APTSatDlgPageFirst, ALinkAtTheOldTemporaryNameIsNotFollowed)
{
    QFile fixture(testenv::FixturePath("statuspage/status.html"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray page = fixture.readAll();
    ScriptedSite site([&](const QByteArray&) { return DocumentReply(page, "text/html", "Tue, 02 May 2017 10:00:00 GMT"); },
                      Tls());
    QTemporaryDir config, elsewhere;
    const QString copy = config.filePath("status.html");
    const QString target = elsewhere.filePath("outside.txt");
    // A link is planted at the copy's name plus ".tmp", pointing into another directory, before
    // the dialog downloads anything.
    testlinks::PlantLink(copy + ".tmp", target);
    TAPTSatDlg dlg;
    dlg.ConfigDir = config.path();
    dlg.StatusURL = site.Origin() + "/status.html";
    dlg.LastModifiedLabel->setText("N/A");
    ModalCatcher boxes;
    dlg.CheckStatusBtn->click();
    EXPECT_TRUE(boxes.Captions.isEmpty()) << boxes.Texts.join('|').toStdString();
    // The target still holding its planted bytes shows nothing was written through the link.
    EXPECT_EQ(testlinks::ReadFileBytes(target), testlinks::kSomeoneElses) << "the page was written through the link";
    EXPECT_TRUE(testlinks::IsRegularFile(copy)) << "the copy became a link";
    EXPECT_EQ(ReadAll(copy), page);
    EXPECT_EQ(dlg.GridRows().size(), 5);
    EXPECT_EQ(dlg.LastModifiedLabel->text(), "Tue, 02 May 2017 10:00:00 GMT");
    // QDir::System makes the listing include the link itself, so the copy and the untouched link
    // must be the only entries.
    EXPECT_EQ(QDir(config.path()).entryList(QDir::Files | QDir::System),
              QStringList({"status.html", "status.html.tmp"}))
        << "no temporary file left; the planted link is not the page's to remove";
}

// The name generator labels the two instantiations "https" and "http" from the bool parameter.
INSTANTIATE_TEST_SUITE_P(Schemes, APTSatDlgPageFirst, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "https" : "http"; });

}  // namespace
