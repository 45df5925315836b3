// What the element-set dialog shows of a source whose URL carries a user and
// a password: the log of both tabs and the box of a failed run name the
// source without its password. The box counts its sources in words that fit.
#include "peers/LighttpdServer.h"
#include "shell/ui/MainForm.h"
#include "support/ModalCatcher.h"
#include "support/TestEnv.h"
#include "tracking/TrackingFixtures.h"
#include "tracking/ui/KeplerDlg.h"

#include <QFile>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

using namespace trackingfixtures;

namespace {

TEST(KeplerDlgSecrets, PasswordsOfSourceUrlsAreNeverShown)
{
    QFile file(testenv::SharedDataPath(kElementFile));
    if (!file.open(QIODevice::ReadOnly))
        SKIP_MISSING("missing " << kElementFile);
    peertest::LighttpdServer server;
    peertest::LighttpdOptions options{.protectedFolder = "/private/", .password = "sEcr3t-pw"};
    START_LIGHTTPD(server, options);
    ASSERT_TRUE(server.Put("/private/weather.txt", file.readAll()));
    ASSERT_TRUE(server.Put("/private/noaa-15.zip", "archive"));
    ModalCatcher boxes;
    auto form = std::make_unique<TMainForm>();
    TKeplerDlg& dialog = *KeplerDlg;
    const qsizetype startupBoxes = boxes.Texts.size();
    const auto url = [&](const QString& password, const QString& path) {
        return QString("http://%1:%2@127.0.0.1:%3%4").arg(options.user, password).arg(server.Port()).arg(path);
    };
    const auto shown = [&](const QString& path) {
        return QString("http://%1@127.0.0.1:%2%3").arg(options.user).arg(server.Port()).arg(path);
    };

    dialog.SetRows(TSourceKind::CurrentData, {{url(options.password, "/private/weather.txt"), "N/A", "Weather", "Yes"}});
    dialog.DownloadBtnClick();
    const QString log = dialog.Memo->toPlainText();
    EXPECT_TRUE(log.contains("Nr of satellites read : 53")) << log.toStdString();
    EXPECT_TRUE(log.contains("URL: " + shown("/private/weather.txt"))) << log.toStdString();
    EXPECT_FALSE(log.contains(options.password)) << log.toStdString();

    dialog.SetRows(TSourceKind::Archive, {{url(options.password, "/private/noaa-15.zip"), "N/A", "", "Yes"}});
    dialog.DownloadArcBtnClick();
    const QString arcLog = dialog.ArcMemo->toPlainText();
    EXPECT_TRUE(arcLog.contains("URL: " + shown("/private/noaa-15.zip"))) << arcLog.toStdString();
    EXPECT_FALSE(arcLog.contains(options.password)) << arcLog.toStdString();
    EXPECT_EQ(boxes.Texts.size(), startupBoxes);

    // Runs in which every row failed: refused credentials, a port that is none.
    struct Case {
        const char* name;
        TSourceRows rows;
        const char* count;
        QStringList lines;
    };
    const Case cases[] = {
        {"one source",
         {{url("wrong-pw-1", "/private/weather.txt"), "N/A", "", "Yes"}},
         "from the source:",
         {shown("/private/weather.txt") + ": Unauthorized"}},
        {"two sources",
         {{url("wrong-pw-1", "/private/weather.txt"), "N/A", "", "Yes"},
          {"http://station:wrong-pw-2@127.0.0.1:www/x.txt", "N/A", "", "Yes"}},
         "from any of the 2 sources:",
         {shown("/private/weather.txt") + ": Unauthorized",
          "http://station@127.0.0.1:www/x.txt: http://station@127.0.0.1:www/x.txt names no port from 1 to 65535"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = boxes.Texts.size();
        dialog.Memo->clear();
        dialog.SetRows(TSourceKind::CurrentData, c.rows);
        dialog.DownloadBtnClick();
        ASSERT_EQ(boxes.Texts.size(), before + 1) << dialog.Memo->toPlainText().toStdString();
        const QString box = boxes.Texts.last();
        EXPECT_TRUE(box.startsWith(QString("No element sets could be downloaded ") + c.count)) << box.toStdString();
        for (const QString& line : c.lines)
            EXPECT_TRUE(box.contains("\n" + line + "\n")) << line.toStdString() << "\n" << box.toStdString();
        const QString log = dialog.Memo->toPlainText();
        for (const QString& text : {box, log})
            EXPECT_FALSE(text.contains("wrong-pw")) << text.toStdString();
    }
    form->close();
}

}  // namespace
