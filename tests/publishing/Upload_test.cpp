// The pending-upload list, the remote paths, and the uploads that fail
// before any server takes a file (no log-in data, nobody listening).
#include "LogTestSupport.h"
#include "publishing/PendingUploads.h"
#include "publishing/RemotePaths.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace logtest;

namespace {

// Replaces the whole file with the bytes; on a failed open the ASSERT_TRUE only returns from this
// helper, so the calling test goes on unless it checks for a fatal failure itself.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// A loopback port that refuses connections: bound once, never listened on.
int ClosedPort()
{
    // The address is zero-initialised, so its port 0 asks the kernel for a free ephemeral port;
    // getsockname reads back the port it chose, and closing the socket leaves nothing listening
    // there, so a connect to it is refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Reads Messages as groups of three entries and keeps the middle one of each; the loop starts at
// index 1 and steps by 3, so six entries give indices 1 and 4.
QStringList Texts(const QStringList& messages)
{
    QStringList texts;
    for (qsizetype i = 1; i < messages.size(); i += 3)
        texts << messages[i];
    return texts;
}

}  // namespace

// A missing list reads as empty, reading drops blank lines and CR LF endings and keeps only the
// first of repeated names, appending skips names already present, and writing nothing deletes the
// file.
TEST(PendingList, ReadsNamesOnceInFileOrderAndShrinksToNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("upload.txt");
    QStringList names;
    QString error;
    ASSERT_TRUE(pending::ReadPendingList(path, names, error)) << "a missing list is empty";
    EXPECT_TRUE(names.isEmpty());

    // Traced: two blank lines are skipped, the CR before LF is stripped, the second img_002.jpg is
    // dropped, and the last name needs no line ending, giving img_002, img_000, img_001 in order
    // of first appearance.
    WriteBytes(path, "img_002.jpg\r\n\r\nimg_000.jpg\nimg_002.jpg\n\nimg_001.jpg");
    ASSERT_TRUE(pending::ReadPendingList(path, names, error));
    EXPECT_EQ(names, QStringList({"img_002.jpg", "img_000.jpg", "img_001.jpg"}));

    // img_001.jpg is already listed and img_003.jpg comes twice in the call, so only one
    // img_003.jpg is added; the file is rewritten with plain LF endings, the first line's CR LF
    // gone.
    ASSERT_TRUE(pending::AppendPendingNames(path, {"img_001.jpg", "img_003.jpg", "img_003.jpg"}, error));
    EXPECT_EQ(ReadText(path), "img_002.jpg\nimg_000.jpg\nimg_001.jpg\nimg_003.jpg\n");

    ASSERT_TRUE(pending::WritePendingList(path, {"img_003.jpg"}, error));
    EXPECT_EQ(ReadText(path), "img_003.jpg\n");
    ASSERT_TRUE(pending::WritePendingList(path, {}, error));
    EXPECT_FALSE(QFile::exists(path)) << "an empty list is no file";

    // A directory at the list's path makes the append fail, and the error text must name that
    // path.
    QDir().mkpath(path);  // a folder where the list belongs
    EXPECT_FALSE(pending::AppendPendingNames(path, {"img_004.jpg"}, error));
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
}

// Lines holding a slash or backslash, an absolute path or the name .. are given back in refused
// and never in names; the file itself is read without error.
TEST(PendingList, OnlyPlainFileNamesAreTakenAndAListTooLargeIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("upload.txt");
    WriteBytes(path, "img_000.jpg\n../../../home/user/.ssh/id_rsa\n/etc/passwd\n..\nsub\\img.jpg\nimg_001.jpg\n");
    QStringList names, refused;
    QString error;
    ASSERT_TRUE(pending::ReadPendingList(path, names, error, &refused));
    EXPECT_EQ(names, QStringList({"img_000.jpg", "img_001.jpg"}));
    EXPECT_EQ(refused, QStringList({"../../../home/user/.ssh/id_rsa", "/etc/passwd", "..", "sub\\img.jpg"}));

    refused.clear();
    // The append reads the file again, so the same four lines are refused again, and the rewritten
    // file holds only the plain names plus the new one.
    ASSERT_TRUE(pending::AppendPendingNames(path, {"img_002.jpg"}, error, &refused));
    EXPECT_EQ(refused.size(), 4);
    EXPECT_EQ(ReadText(path), "img_000.jpg\nimg_001.jpg\nimg_002.jpg\n") << "what names no image is not kept";

    // One byte over kMaxPendingListBytes makes the read fail with an error naming the path and
    // saying it is larger than the limit.
    WriteBytes(path, QByteArray(pending::kMaxPendingListBytes + 1, 'a'));
    EXPECT_FALSE(pending::ReadPendingList(path, names, error));
    EXPECT_TRUE(error.contains(path) && error.contains("larger than")) << error.toStdString();
}

// Each case is read, written back with WritePendingList and read again; the second read must give
// exactly the names of the first.
TEST(PendingList, WhatIsReadWritesBackAndReadsAgainAsTheSameNames)
{
    struct Case {
        const char* name;
        QByteArray file;
        QStringList names, refused;
    };
    // Any run of CRs before an LF is stripped, a lone CR at the very end of the file ends the last
    // name, but a CR inside a line refuses that whole line; blanks around a name stay part of it.
    const Case cases[] = {
        {"LF", "img_000.jpg\nimg_001.jpg\n", {"img_000.jpg", "img_001.jpg"}, {}},
        {"CR LF", "img_000.jpg\r\nimg_001.jpg\r\n", {"img_000.jpg", "img_001.jpg"}, {}},
        {"CR CR LF", "img_000.jpg\r\r\nimg_001.jpg\r\n", {"img_000.jpg", "img_001.jpg"}, {}},
        {"a CR ending the file", "img_000.jpg\nimg_001.jpg\r", {"img_000.jpg", "img_001.jpg"}, {}},
        {"a CR inside a name", "img\r000.jpg\r\nimg_001.jpg\n", {"img_001.jpg"}, {"img\r000.jpg"}},
        {"blanks around a name", " img_000.jpg \r\n", {" img_000.jpg "}, {}},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("upload.txt");
    // The same file is overwritten for every case; SCOPED_TRACE adds the case's name to any
    // failure inside the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(path, c.file);
        QStringList names, refused;
        QString error;
        ASSERT_TRUE(pending::ReadPendingList(path, names, error, &refused)) << error.toStdString();
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(refused, c.refused);
        ASSERT_TRUE(pending::WritePendingList(path, names, error)) << error.toStdString();
        QStringList again;
        ASSERT_TRUE(pending::ReadPendingList(path, again, error)) << error.toStdString();
        EXPECT_EQ(again, names) << "written as " << ReadText(path).toStdString();
    }
}

// Names holding a CR or LF are reported in refused and left out of the file, and the empty name is
// dropped without being reported; the call still succeeds.
TEST(PendingList, ANameThatWouldReadBackAsAnotherIsNotWrittenButReported)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("upload.txt");
    QStringList refused;
    QString error;
    ASSERT_TRUE(pending::WritePendingList(path, {"img_000.jpg", "img_001.jpg\r", "img\n002.jpg", ""}, error, &refused));
    EXPECT_EQ(ReadText(path), "img_000.jpg\n");
    EXPECT_EQ(refused, QStringList({"img_001.jpg\r", "img\n002.jpg"}));

    refused.clear();
    // Appending applies the same rule: img_003.jpg with its CR is refused, img_004.jpg goes after
    // the existing line.
    ASSERT_TRUE(pending::AppendPendingNames(path, {"img_003.jpg\r", "img_004.jpg"}, error, &refused));
    EXPECT_EQ(ReadText(path), "img_000.jpg\nimg_004.jpg\n");
    EXPECT_EQ(refused, QStringList({"img_003.jpg\r"}));
}

// DailyDir joins the start folder, the FTP folder and daily with repeated and trailing slashes
// collapsed; for example "/home/station/" and "html//apt/logs/" give
// "/home/station/html/apt/logs/daily", and an empty start gives the relative "logs/daily".
TEST(RemotePaths, PartsAreJoinedWithExactlyOneSlash)
{
    struct Case {
        const char* start;
        const char* ftpDir;
        const char* daily;
    };
    const Case cases[] = {
        {"/", "/html/apt/logs", "/html/apt/logs/daily"},
        {"/home/station", "/html/apt/logs", "/home/station/html/apt/logs/daily"},
        {"/home/station/", "html//apt/logs/", "/home/station/html/apt/logs/daily"},
        {"/", "", "/daily"},
        {"", "logs", "logs/daily"},
        {"/home/station//", "/html/", "/home/station/html/daily"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(remotepath::DailyDir(c.start, c.ftpDir), c.daily) << c.start << " + " << c.ftpDir;
    // Join applies the same rule to several parts, so the leading slash of "/img_000.jpg" does not
    // double the separator.
    EXPECT_EQ(remotepath::Join("/html/daily", {"images/thumbs", "/img_000.jpg"}), "/html/daily/images/thumbs/img_000.jpg");
}

// Each test gets a fresh Station and a loopback port with nothing listening, used as the FTP port
// of every source, so an upload that gets as far as connecting fails there.
class UploadWithoutServer : public ::testing::Test {
protected:
    void SetUp() override { FillEngine(station.engine); }

    // A logged run, ready to upload to the given server settings.
    std::unique_ptr<TLogger> LoggedRun(const TSetting& settings, int pass = 0)
    {
        // The run's log is written before it is returned; if that fails, the messages are shown
        // joined with '|'.
        auto logger = std::make_unique<TLogger>(settings, Source(Noaa18Pass(pass)), nullptr);
        EXPECT_TRUE(logger->WriteLog(true)) << logger->Messages.join('|').toStdString();
        return logger;
    }
    TLogSource Source(const TSat& pass)
    {
        TLogSource source = station.Source(pass);
        source.FtpPort = QString::number(port);
        return source;
    }
    static TSetting ServerSettings(std::initializer_list<int> types)
    {
        // The host is loopback and user name and password are filled, so only tests that clear a
        // field reach the missing log-in path.
        TSetting settings = LogSettings(types);
        settings.Host = "127.0.0.1";
        settings.UserName = "station";
        settings.Password = "secret";
        return settings;
    }
    // The pending-upload list sits in the daily folder as upload.txt.
    QString uploadList() const { return DailyDir() + "/upload.txt"; }

    Station station;
    // Picked when the fixture is built, so each test has its own closed port.
    int port = ClosedPort();
};

// With host, user name and password all empty, the second message names all three fields to fill.
TEST_F(UploadWithoutServer, ANewUsersEmptyServerSaysWhatToFill)
{
    TSetting settings = LogSettings({0});
    settings.Host.clear();
    settings.UserName.clear();
    settings.Password.clear();
    auto logger = LoggedRun(settings);
    EXPECT_FALSE(logger->UploadLog(false));
    EXPECT_EQ(Texts(logger->Messages),
              QStringList({"Missing hostname, username or password",
                           "Fill \"Hostname:\", \"Username:\", \"Password:\" in Settings > General settings..., "
                           "page \"General\", tab \"FTP-Server\"."}));
}

// Only the password is missing, so the second message names only that field; the run's images stay
// listed for later and the next pass's images are appended after them.
TEST_F(UploadWithoutServer, MissingLogInDataSendsNothingAndKeepsTheRunsImages)
{
    TSetting settings = ServerSettings({0, 2});
    settings.Password.clear();
    auto logger = LoggedRun(settings);
    QStringList shown;
    // The handler is attached after the run was logged, yet what it receives must equal Messages,
    // so Messages holds only the upload's lines.
    logger->OnMessages = [&](const QStringList& lines) { shown << lines; };
    EXPECT_FALSE(logger->UploadLog(false));
    EXPECT_EQ(Texts(logger->Messages),
              QStringList({"Missing hostname, username or password",
                           "Fill \"Password:\" in Settings > General settings..., page \"General\", tab "
                           "\"FTP-Server\"."}))
        << "no connection was tried, so none is said to have failed";
    EXPECT_EQ(shown, logger->Messages);
    EXPECT_EQ(ReadText(uploadList()), "img_000.jpg\nimg_001.jpg\n");
    EXPECT_EQ(logger->GetPendingUploadFile(false), uploadList());
    EXPECT_FALSE(logger->IsBusy());

    // The next pass of the day fails too: its names follow, none twice.
    auto next = LoggedRun(settings, 1);
    EXPECT_FALSE(next->UploadLog(false));
    EXPECT_EQ(ReadText(uploadList()), "img_000.jpg\nimg_001.jpg\nimg_002.jpg\nimg_003.jpg\n");

    // With true the call returns no path and the list file is gone afterwards; a later call with
    // false finds nothing either.
    EXPECT_EQ(next->GetPendingUploadFile(true), QString());
    EXPECT_FALSE(QFile::exists(uploadList()));
    EXPECT_EQ(next->GetPendingUploadFile(false), QString());
}

// A refused connection is said once with its reason, and the list written by the failed upload is
// left as it was by the failed retries that follow.
TEST_F(UploadWithoutServer, AnUnreachableServerLeavesTheListAsItWas)
{
    auto logger = LoggedRun(ServerSettings({0, 2}));
    EXPECT_FALSE(logger->UploadLog(false));
    QStringList texts = Texts(logger->Messages);
    ASSERT_EQ(texts.size(), 1) << "said once, with the reason: " << texts.join('|').toStdString();
    EXPECT_TRUE(texts[0].startsWith("Failed to connect to 127.0.0.1 :")) << texts[0].toStdString();
    const QString listed = ReadText(uploadList());
    EXPECT_EQ(listed, "img_000.jpg\nimg_001.jpg\n");

    // A fresh logger for the same pass: RetryUpload reads the list, fails on the closed port and
    // must leave the file unchanged.
    TLogger retry(ServerSettings({0}), Source(Noaa18Pass(0)), nullptr);
    EXPECT_FALSE(retry.RetryUpload());
    EXPECT_EQ(ReadText(uploadList()), listed);

    // A line naming a file elsewhere is said and never taken for an image.
    WriteBytes(uploadList(), listed.toUtf8() + "../../../secret.txt\n");
    EXPECT_FALSE(retry.RetryUpload());
    // The bad line's message comes first, and afterwards the file reads as before, so the line is
    // dropped from the list as well.
    EXPECT_EQ(Texts(retry.Messages).value(0), "Not an image of the daily log, not uploaded: ../../../secret.txt");
    EXPECT_EQ(ReadText(uploadList()), listed);

    // "Upload all files" sends only images that have their thumbnail; what
    // it could not send becomes the list.
    QFile::remove(DailyDir() + "/images/thumbs/img_000.jpg");
    // Without img_000.jpg's thumbnail only img_001.jpg is tried; since that send fails too, it
    // alone becomes the list.
    TLogger all(ServerSettings({0}), Source(Noaa18Pass(0)), nullptr);
    EXPECT_FALSE(all.UploadAllFiles());
    EXPECT_EQ(ReadText(uploadList()), "img_001.jpg\n");
}

TEST_F(UploadWithoutServer, AnImageWhoseNameHoldsALineBreakIsSaidAndNeverSplitIntoOtherNames)
{
    auto logger = LoggedRun(ServerSettings({0}));
    const QString odd = "img\n002.jpg";
    // The odd name gets both an image and a thumbnail, so Upload all files takes it up like any
    // other image.
    for (const char* folder : {"/images/", "/images/thumbs/"}) {
        QFile file(DailyDir() + folder + odd);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    TLogger all(ServerSettings({0}), Source(Noaa18Pass(0)), nullptr);
    EXPECT_FALSE(all.UploadAllFiles());
    // The name is reported instead of written, so the list holds only img_000.jpg.
    EXPECT_EQ(ReadText(uploadList()), "img_000.jpg\n") << "no line names \"img\" or \"002.jpg\"";
    EXPECT_TRUE(Texts(all.Messages).contains(
        "Not kept in the pending-upload list, as it would be read back as another name: " + odd))
        << Texts(all.Messages).join('|').toStdString();
}

// With nothing logged each call fails with one line, and each call's Messages hold only that
// call's line; an unwritable list is reported with the images it could not keep and its path.
TEST_F(UploadWithoutServer, NothingToSendIsSaidAndAnUnwritableListIsReported)
{
    TLogger idle(ServerSettings({0}), Source(Noaa18Pass(0)), nullptr);
    EXPECT_FALSE(idle.UploadLog(false));
    EXPECT_EQ(Texts(idle.Messages), QStringList({"Nothing to log..."}));
    EXPECT_FALSE(idle.RetryUpload());
    EXPECT_EQ(Texts(idle.Messages), QStringList({"Nothing to upload"}));
    EXPECT_FALSE(idle.UploadAllFiles());
    EXPECT_EQ(Texts(idle.Messages), QStringList({"Nothing to upload"}));

    TSetting settings = ServerSettings({0, 2});
    settings.UserName.clear();
    auto logger = LoggedRun(settings);
    // A directory where upload.txt belongs makes keeping the images for later fail.
    QDir().mkpath(uploadList());  // a folder where the list belongs
    EXPECT_FALSE(logger->UploadLog(false));
    const QStringList texts = Texts(logger->Messages);
    // Three lines: the two about the missing user name, then the failure to keep both images,
    // whose text names the list's path.
    ASSERT_EQ(texts.size(), 3) << texts.join('|').toStdString();
    EXPECT_TRUE(texts[2].startsWith("Failed to keep the images img_000.jpg, img_001.jpg for a later upload: "))
        << texts[2].toStdString();
    EXPECT_TRUE(texts[2].contains(uploadList())) << texts[2].toStdString();
}
