// The reader's downloads and walks: fetching one feed or all of them over
// HTTP (conditionally, by the cached document's "Last-Modified" line),
// walking a cached document into the text and putting the channel picture
// on top.
//
// Every download is written to a new temporary file of its own in the cache
// folder and, once the request has ended with a whole document, moved to its
// time-stamped cache name by the feed's record; the name a server or a URL
// gives never becomes a file name.
#include "net/HttpReplyOutcome.h"
#include "net/UrlParser.h"
#include "platform/DownloadStream.h"
#include "publishing/FeedLinks.h"
#include "publishing/ui/RSSBusy.h"
#include "publishing/ui/RSSForm.h"
#include "publishing/ui/RSSMemo.h"
#include "publishing/ui/RSSOleImage.h"
#include "shell/ui/MagickImage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTreeWidget>
#include <libxml/tree.h>

namespace {

constexpr int kShow = 1, kScan = 3;
// The stems of the downloads' temporary files in the cache folder.
constexpr char kDocumentDownload[] = "feed_download", kPictureDownload[] = "feed_picture";

bool Exists(const QString& path)
{
    return !path.isEmpty() && QFile::exists(path);
}

}  // namespace

// --- showing ---------------------------------------------------------------------------

void TRSSForm::ShowFeed(int mode)
{
    ShowFeedOf(GetSelectedFeed(1), mode);
}

void TRSSForm::ShowFeedOf(TFeedInfo* record, int mode)
{
    TBusy busy(State);
    if (!record)
        return;
    Feed = record;
    TXmlDocument doc = ReadFeedDocument(record->DocFile);
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root) {
        const QString url = UrlWithoutPassword(record->GetURL());
        const QString failure = doc ? "Failed get root element!" : "Failed to parse file!";
        record->FetchFailure = {failure, "URL: " + url};
        // The pane tells this feed's failure, not the feed shown before.
        ShowReport(record->FetchFailure);
        ShowError(url, "Error: " + failure);
        State |= rsFailed;
        record->ClearCache();
        RefreshIcons();
        return;
    }
    record->ClearChannel();
    if (mode == kShow) {
        memo->ClearLines();
        SetParaStyle(0x401);
        AppendLine(QString());
        tw->setFocus();
    }
    TFeedWalker walker(*this);
    walker.Feed = record;
    walker.WalkNodes(root, mode == kShow ? kWalkShow : kWalkScanRoot);
    DocKind = walker.DocKind;
    doc.reset();

    if (!record->IsValid(1)) {
        State |= rsFailed;
        SetParaStyle(0x400);
        AppendLine(QString());
        record->FetchFailure = {"Invalid RSS Feed!", "URL: " + UrlWithoutPassword(record->GetURL())};
        for (const QString& line : std::as_const(record->FetchFailure))
            AppendLine(line);
        record->ClearCache();
    } else if (mode == kShow) {
        SetParaStyle(0x400);
        UpdateFeedNode();
        if (record->Flags & TFeedInfo::ImageKnown) {
            ShowChannelImage();
        } else {
            memo->moveCursor(QTextCursor::Start);
            memo->verticalScrollBar()->setValue(0);
        }
        record->Flags |= TFeedInfo::Read;
    }
    RefreshIcons();
}

void TRSSForm::UpdateFeedNode()
{
    if (!Feed)
        return;
    TBusy busy(State);
    // The node that owns the record, wherever the selection went meanwhile.
    FeedNode = NodeOf(Feed);
    const bool found = FeedNode != nullptr;
    tw->clearSelection();
    if (found) {
        DeleteFeedNode(0);
    } else {
        FeedNode = new QTreeWidgetItem(tw, {Feed->GetURL()});
        FeedNode->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(Feed)));
        FeedNode->setFlags(FeedNode->flags() | Qt::ItemIsEditable);
    }
    AddChildLines(FeedNode, *Feed);
    if (found)
        tw->setCurrentItem(FeedNode);
    RefreshIcons();
}

void TRSSForm::ShowChannelImage()
{
    if (!Feed || memo->LineCount() == 0)
        return;
    if (MagickImage1->LoadMagickImage(Feed->ImageFile, false)) {
        memo->moveCursor(QTextCursor::Start);
        SetParaStyle(0x401);
        QTextCursor caret = memo->textCursor();
        QTextBlockFormat centred = caret.blockFormat();
        centred.setAlignment(Qt::AlignHCenter);
        caret.setBlockFormat(centred);
        OleImage->Insert(MagickImage1->GetBitmap());
        memo->moveCursor(QTextCursor::Start);
        memo->verticalScrollBar()->setValue(0);
        return;
    }
    if (!Feed->ImageFile.isEmpty())
        QFile::remove(Feed->ImageFile);
    Feed->Flags &= ~TFeedInfo::ImageKnown;
    Feed->ImageFile.clear();
    Feed->ImageLastModified.clear();
}

// --- downloading ---------------------------------------------------------------------------

bool TRSSForm::FetchFeed(TFeedInfo* record, int mode)
{
    if (!record)
        return false;
    Feed = record;
    fetching_ = record;
    record->FetchFailure.clear();
    State &= ~(rsImageDownload | rsFailed);
    TBusy busy(State);
    QApplication::setOverrideCursor(Qt::WaitCursor);

    if (!Exists(record->DocFile))
        record->DocLastModified.clear();
    // A feed added and not yet edited is fetched at the address it shows.
    HttpCli->URL = record->GetURL();
    HttpCli->ModifiedSince = TFeedInfo::GetModifiedSince(record->DocLastModified);
    QString failure;
    const bool reportFailure = !FetchIntoCache(*record, false, failure);
    if (reportFailure)
        State |= rsFailed;

    if (!(State & rsFailed) && !Abandoned(record))
        ShowFeedOf(record, kScan);
    if (!(State & rsFailed) && (record->Flags & TFeedInfo::ImageKnown) && !Abandoned(record)) {
        State |= rsImageDownload;
        if (!Exists(record->ImageFile))
            record->ImageLastModified.clear();
        HttpCli->URL = record->ImageURL;
        HttpCli->ModifiedSince = TFeedInfo::GetModifiedSince(record->ImageLastModified);
        QString ignored;  // a feed is shown without its picture rather than not at all
        FetchIntoCache(*record, true, ignored);
        State &= ~rsFailed;
    }
    if (!(State & rsFailed) && mode == kShow && !Abandoned(record))
        ShowFeedOf(record, kShow);

    QApplication::restoreOverrideCursor();
    const bool fetched = !(State & rsFailed);
    State &= ~(rsImageDownload | rsFailed);
    if (reportFailure)
        ReportDownloadFailure(failure);
    fetching_ = nullptr;
    RefreshIcons();
    return fetched;
}

bool TRSSForm::Abandoned(const TFeedInfo* record) const
{
    return stopFetching_ || deleteAfterFetch_.contains(record);
}

bool TRSSForm::FetchIntoCache(TFeedInfo& record, bool picture, QString& failure)
{
    streamFailure_.clear();
    documentReceived_ = false;
    bool raised = false;
    QString thrown;
    try {
        HttpCli->Get();
    } catch (const std::exception& e) {
        raised = true;
        thrown = QString::fromStdString(e.what());
    }
    HttpCli->ReceiveStream = nullptr;
    // Only a download the record caches outlives this: any other goes with
    // its temporary file.
    const std::unique_ptr<TDownloadStream> download = std::move(download_);
    if (!raised && HttpNotModified(*HttpCli))
        return true;  // the cached file and its line stay
    // Judged by the status alone: a status line may carry no phrase.
    if (raised || HttpCli->ResponseCode != 200) {
        failure = HttpFailureReason(*HttpCli, thrown);
        return false;
    }
    if (!streamFailure_.isEmpty()) {
        failure = streamFailure_;
        return false;
    }
    if (!documentReceived_ || !download)
        return true;  // nothing new to cache; the scan judges what is cached
    QString& line = picture ? record.ImageLastModified : record.DocLastModified;
    const QString before = line;
    // Kept in the one spelling the list file has always had, whatever the
    // server's.
    const QString modified = HttpCli->ResponseField(QLatin1String("Last-Modified"));
    line = modified.isEmpty() ? QString() : "Last-Modified: " + modified;
    if (record.CacheFile(*download, picture ? TFeedInfo::ImageKind : TFeedInfo::DocumentKind,
                         FeedPictureExtension(HttpCli->URL), failure))
        return true;
    line = before;  // the next request asks for what is newer than the file still cached
    return false;
}

void TRSSForm::ReportDownloadFailure(const QString& reason)
{
    const QStringList report = {"Download failed !", "URL: " + UrlWithoutPassword(HttpCli->URL), "Reason: " + reason};
    if (fetching_)
        fetching_->FetchFailure = report;
    ShowReport(report);
}

void TRSSForm::ShowReport(const QStringList& lines)
{
    memo->ClearLines();
    SetParaStyle(0x400);
    for (const QString& line : lines)
        AppendLine(line);
}

// A relocation's page or a refused request's page comes through the
// document events too: only the reply that ends the request is written, and
// FetchIntoCache judges the request by its status once Get has returned.
void TRSSForm::HttpCliDocBegin(THttpCli* sender)
{
    FreeReceiveStream();
    documentReceived_ = false;
    if (!sender->FinalReply())
        return;
    try {
        QDir().mkpath(RssDir);
        download_ = std::make_unique<TDownloadStream>(
            QDir(RssDir).filePath(State & rsImageDownload ? kPictureDownload : kDocumentDownload));
        sender->ReceiveStream = download_.get();
    } catch (const EStreamError& e) {
        streamFailure_ = e.Message();
    }
}

void TRSSForm::HttpCliDocEnd(THttpCli* sender)
{
    documentReceived_ = download_ && sender->FinalReply();
    sender->ReceiveStream = nullptr;
}

// --- the fetch commands -------------------------------------------------------------------------

void TRSSForm::Fetchall1Click()
{
    if (State & rsFetching)
        return;
    EnableButtons(false);
    State |= rsTreeBusy | rsFetching;
    stopFetching_ = false;
    FeedNode = nullptr;
    Feed = nullptr;
    tw->setFocus();
    // By index: Add appends during a fetch, and Delete only hides a node
    // until the fetch is over, so no node moves under the loop.
    bool lastFetched = false;
    for (int i = 0; i < tw->topLevelItemCount() && !stopFetching_; ++i) {
        QTreeWidgetItem* node = tw->topLevelItem(i);
        TFeedInfo* record = RecordOf(node);
        if (!record || node->text(0).isEmpty() || node->isHidden())
            continue;
        Feed = record;
        const QString before = record->DocLastModified;
        record->Flags &= ~TFeedInfo::Read;
        FeedNode = node;
        tw->setCurrentItem(node);
        lastFetched = FetchFeed(record, 0);
        if (lastFetched) {
            if (before == record->DocLastModified)
                record->Flags |= TFeedInfo::Read;  // unchanged since it was read
            UpdateFeedNode();
        }
    }
    // The last feed is shown when it arrived; after a failure the memo keeps
    // the report of it, and nothing that never came is read.
    if (lastFetched && FeedNode && Feed && !Abandoned(Feed))
        ShowFeedOf(Feed, kShow);
    State &= ~(rsTreeBusy | rsFetching);
    EnableButtons(true);
    FinishFetchCommand();
}

void TRSSForm::DownloadFeedClick()
{
    if (State & rsFetching)
        return;
    FeedNode = FindFeedNode(1);
    Feed = RecordOf(FeedNode);
    if (!FeedNode || !Feed)
        return;
    EnableButtons(false);
    State |= rsTreeBusy | rsFetching;
    stopFetching_ = false;
    FetchFeed(Feed, kShow);
    State &= ~(rsTreeBusy | rsFetching);
    EnableButtons(true);
    FinishFetchCommand();
}

void TRSSForm::FinishFetchCommand()
{
    for (TFeedInfo* record : std::as_const(clearAfterFetch_))
        if (QTreeWidgetItem* node = NodeOf(record))
            ClearNodeCache(node);
    clearAfterFetch_.clear();
    for (TFeedInfo* record : std::as_const(deleteAfterFetch_)) {
        if (QTreeWidgetItem* node = NodeOf(record)) {
            FeedNode = node;
            DeleteFeedNode(1);
        }
    }
    deleteAfterFetch_.clear();
    RefreshIcons();
    if (stopFetching_) {
        // Closed during the fetch: the list written then is written again
        // with what the fetch and the waiting commands changed.
        stopFetching_ = false;
        FormClose();
    }
}
