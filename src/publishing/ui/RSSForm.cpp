// The reader's life (creation, closing, destruction), its tree of feeds and
// the commands that change it. Downloading and showing a feed are in
// RSSFormFetch.cpp.
#include "publishing/ui/RSSForm.h"

#include "net/UrlParser.h"
#include "publishing/FeedLinks.h"
#include "publishing/FeedList.h"
#include "publishing/ui/RSSBusy.h"
#include "publishing/ui/RSSMemo.h"
#include "publishing/ui/RSSOleImage.h"
#include "shell/RegistryHelpers.h"
#include "shell/ui/LogForm.h"
#include "shell/ui/MagickImage.h"
#include "shell/ui/ShellHelpers.h"
#include "shell/ui/WindowState.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDialog>
#include <QKeyEvent>
#include <QModelIndex>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

// Set by the constructor and cleared by the destructor only while it still points at that same
// form.
TRSSForm* RSSForm = nullptr;

namespace {

const char kKey[] = "APT\\RSS";
const char kPathsKey[] = "APT\\Paths";
// Indices into icons_: a feed not yet read, a feed with a cached document, and a child line.
constexpr int kIconNew = 0, kIconRead = 1, kIconLine = 2;
constexpr int kIconSide = 16;

// A TColor (0x00BBGGRR) and back.
QColor FromTColor(unsigned value)
{
    // Example: 0x00336699 gives red 0x99, green 0x66 and blue 0x33; the top byte is ignored.
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}
unsigned ToTColor(const QColor& colour)
{
    return static_cast<unsigned>(colour.red()) | static_cast<unsigned>(colour.green()) << 8 |
           static_cast<unsigned>(colour.blue()) << 16;
}

}  // namespace

TRSSForm::TRSSForm(QWidget* parent) : QDialog(parent), HttpCli(std::make_unique<THttpCli>())
{
    // BuildLayout must run before FormCreate, which reads and sets up memo, Splitter1 and tw.
    RSSForm = this;
    BuildLayout();
    HttpCli->SetRequestVer("1.0");
    HttpCli->FollowRelocation = true;
    HttpCli->Proxy.clear();
    HttpCli->LocalAddr = "0.0.0.0";
    // The client's document callbacks are routed to this form, so the form must outlive every
    // transfer.
    HttpCli->OnDocBegin = [this](THttpCli* sender) { HttpCliDocBegin(sender); };
    HttpCli->OnDocEnd = [this](THttpCli* sender) { HttpCliDocEnd(sender); };
    OpenLink = [this](const QString& link) { OpenURL(this, QString(), link, false); };
    FormCreate();
}

TRSSForm::~TRSSForm()
{
    FormDestroy();
    if (RSSForm == this)
        RSSForm = nullptr;
}

// --- life ------------------------------------------------------------------------------

void TRSSForm::FormCreate()
{
    RestoreFormPlacement(this, kKey);
    // The key's default value is the "1" that FormDestroy writes, so nothing else is restored
    // until one form has closed and saved its settings.
    if (!ReadRegistryString(kKey, QString()).isEmpty()) {
        // A width saved below the minimum (dragged narrow) comes back as the minimum.
        const int treeWidth = std::max(ReadRegistryString(kKey, "twWidth").toInt(), kMinTreeWidth);
        // The sizes are set only when the tree width leaves room for the text; otherwise the
        // layout's split stays.
        if (treeWidth < width())
            Splitter1->setSizes({treeWidth, width() - treeWidth});
        QFont font = memo->font();
        const QString name = ReadRegistryString(kKey, "FontName");
        if (!name.isEmpty())
            font.setFamily(name);
        const int size = ReadRegistryString(kKey, "FontSize").toInt();
        if (size > 0)
            font.setPointSize(size);
        memo->setFont(font);
        bool colourOk = false;
        // The colour is stored as a decimal TColor; an empty or bad value fails toUInt and leaves
        // the palette unchanged.
        const unsigned colour = ReadRegistryString(kKey, "FontColor").toUInt(&colourOk);
        if (colourOk) {
            QPalette palette = memo->palette();
            palette.setColor(QPalette::Text, FromTColor(colour));
            memo->setPalette(palette);
            memo->setTextColor(FromTColor(colour));
        }
    }
    TBusy busy(State);
    ConfigDir = ReadRegistryString(kPathsKey, "Config");
    RssDir = ReadRegistryString(kPathsKey, "RSS");
    OleImage = std::make_unique<TOLEImage>(memo);
    MagickImage1->hide();
    FeedNode = nullptr;
    Feed = nullptr;
    FreeReceiveStream();
    const TFeedReceiver add = [this](std::unique_ptr<TFeedInfo> record) { AddFeedNode(std::move(record)); };
    QStringList ignored;
    // Without a config folder nothing is read; fewer than kFeedListMinimum feeds read, including
    // zero, adds the built-in feeds after the read ones.
    const int read =
        ConfigDir.isEmpty() ? 0 : ReadFeedList(QDir(ConfigDir).filePath(kFeedListFileName), RssDir, add, &ignored);
    if (read < kFeedListMinimum)
        AddBuiltInFeeds(add);
    if (!ignored.isEmpty() && LogForm)
        LogForm->AddEntry("Feed list: cached files ignored", ignored);
}

void TRSSForm::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TRSSForm::FormClose()
{
    // While a fetch runs, the client is aborted and stopFetching_ is set; the list is still saved
    // below.
    if (State & rsFetching) {
        // The fetch ends at once as aborted; what waited for it, and the
        // list once more, follow when it has unwound.
        stopFetching_ = true;
        HttpCli->Abort();
    }
    // Without a config folder there is no list file to write, so the tree is not saved.
    if (ConfigDir.isEmpty())
        return;
    TBusy busy(State);
    QList<TFeedListEntry> entries;
    for (int i = 0; i < tw->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* node = tw->topLevelItem(i);
        // Hidden nodes are the ones deleted during a fetch and waiting to be removed, so they are
        // left out of the saved list.
        if (!node->isHidden())
            entries.append({RecordOf(node), node->text(0)});
    }
    QString error;
    if (!WriteFeedList(QDir(ConfigDir).filePath(kFeedListFileName), entries,
                       ReadRegistryString("APT", "VersionStr"), error))
        ShowError(error + "\n\nThe list saved before is kept.", "Error: Unable to save the feed list!");
}

void TRSSForm::FormDestroy()
{
    // Marks that settings exist; FormCreate restores the width, font and colour only when this
    // value is present.
    WriteRegistryString(kKey, QString(), "1");
    SaveFormPlacement(this, kKey);
    // A reader never shown has no width of its own: the one read stays.
    if (WasShown(this))
        WriteRegistryString(kKey, "twWidth", QString::number(tw->width()));
    WriteRegistryString(kKey, "FontName", memo->font().family());
    WriteRegistryString(kKey, "FontSize", QString::number(memo->font().pointSize()));
    WriteRegistryString(kKey, "FontColor", QString::number(ToTColor(memo->palette().color(QPalette::Text))));
    // Left set because the form is going away: twChange returns early while it is set, so tree
    // changes during teardown never show a record being freed.
    State |= rsTreeBusy;
    FreeReceiveStream();
    // Each top-level node owns its record; clearing the data after the delete makes RecordOf
    // return null for the node.
    for (int i = 0; i < tw->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = tw->topLevelItem(i);
        delete RecordOf(node);
        node->setData(0, Qt::UserRole, QVariant());
    }
    Feed = nullptr;
    FeedNode = nullptr;
    OleImage.reset();
}

void TRSSForm::FileExit1Execute()
{
    close();
}

bool TRSSForm::event(QEvent* event)
{
    // Status tips go to the form's status bar and are consumed, so they are not passed on.
    if (event->type() == QEvent::StatusTip) {
        StatusBar->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

bool TRSSForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tw && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Auto-repeated releases are skipped, so holding F5 or F6 acts once.
        if (!key->isAutoRepeat())
            twKeyUp(key->key());
    }
    return QDialog::eventFilter(watched, event);
}

// --- the walker's output -----------------------------------------------------------------

void TRSSForm::SetParaStyle(int style)
{
    memo->SetParaStyle(style);
}

void TRSSForm::AppendLine(const QString& line)
{
    memo->AppendLine(line);
}

void TRSSForm::ShowError(const QString& text, const QString& caption)
{
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, this);
    box.exec();
}

// --- the tree -----------------------------------------------------------------------------

TFeedInfo* TRSSForm::RecordOf(const QTreeWidgetItem* node)
{
    // The record is stored as a void pointer in column 0's UserRole; child lines carry none, so
    // they give null, as does a null node.
    return node ? static_cast<TFeedInfo*>(node->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

QString TRSSForm::NodeCaption(const QModelIndex& index)
{
    const auto* record = static_cast<const TFeedInfo*>(index.data(Qt::UserRole).value<void*>());
    // Child lines show their own text; a top-level node shows its simplified title, or its URL
    // without the password when it has no title.
    if (index.parent().isValid())
        return index.data(Qt::DisplayRole).toString();
    const QString title = record ? record->Title.simplified() : QString();
    return title.isEmpty() ? NodeHint(index) : title;
}

QString TRSSForm::NodeHint(const QModelIndex& index)
{
    // The node's text keeps the password for the editor and the saved list.
    return UrlWithoutPassword(index.data(Qt::DisplayRole).toString());
}

QTreeWidgetItem* TRSSForm::NodeOf(const TFeedInfo* record) const
{
    // A linear search over the top-level nodes; a null record finds nothing.
    for (int i = 0; record && i < tw->topLevelItemCount(); ++i)
        if (RecordOf(tw->topLevelItem(i)) == record)
            return tw->topLevelItem(i);
    return nullptr;
}

QTreeWidgetItem* TRSSForm::FindFeedNode(int flags)
{
    QTreeWidgetItem* node = nullptr;
    // Bit 2 ignores the selection. Bit 1 uses the selection but falls back to matching Feed's URL
    // when nothing is selected.
    if (!(flags & 2)) {
        const QList<QTreeWidgetItem*> selected = tw->selectedItems();
        node = selected.isEmpty() ? nullptr : selected.first();
    }
    const bool byURL = (flags & 2) || ((flags & 1) && !node);
    if (byURL && Feed && !Feed->URL.isEmpty()) {
        for (int i = 0; i < tw->topLevelItemCount(); ++i) {
            QTreeWidgetItem* candidate = tw->topLevelItem(i);
            if (candidate->text(0) != Feed->URL)
                continue;
            node = candidate;
            // With bit 2 the first node whose text equals the URL wins; with bit 1 the loop runs
            // on and the last one wins.
            if (flags & 2)
                break;  // the first; flags 1 takes the last
        }
    }
    // A selected child line, such as "Stories: 5", resolves to its feed node.
    while (node && node->parent())
        node = node->parent();
    return node;
}

TFeedInfo* TRSSForm::GetSelectedFeed(int flags)
{
    // Bit 1 asks for the node selected now; otherwise the node last set as FeedNode is used.
    return RecordOf(flags & 1 ? FindFeedNode(0) : FeedNode);
}

void TRSSForm::AddChildLines(QTreeWidgetItem* node, const TFeedInfo& record)
{
    // Three lines: the link, the story count and the last-modified text; twDblClick recognises the
    // first one by its "Link: " prefix.
    for (const QString& line : {"Link: " + record.GetLink(), "Stories: " + QString::number(record.Stories),
                                record.GetLastModified()}) {
        auto* child = new QTreeWidgetItem(node, {line});
        child->setFlags(child->flags() & ~Qt::ItemIsEditable);
        child->setIcon(0, NodeIcon(child));
    }
}

void TRSSForm::AddFeedNode(std::unique_ptr<TFeedInfo> record)
{
    TBusy busy(State);
    // Freed later by FormDestroy or by DeleteFeedNode with bit 1.
    TFeedInfo* feed = record.release();  // the node owns it from here
    auto* node = new QTreeWidgetItem(tw, {feed->GetURL()});
    node->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(feed)));
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    AddChildLines(node, *feed);
    // A feed with a cached document starts as read, and its title is taken from that document.
    if (feed->CheckCache()) {
        feed->Flags |= TFeedInfo::Read;
        feed->Title = ReadFeedTitle(feed->DocFile);  // the list keeps no title
    }
    // Set after the flags change, so the icon shows the read state.
    node->setIcon(0, NodeIcon(node));
}

void TRSSForm::DeleteFeedNode(int flags)
{
    if (!FeedNode)
        return;
    TBusy busy(State);
    // The child lines always go; only bit 1 also removes the node, its record and its cached
    // files.
    qDeleteAll(FeedNode->takeChildren());
    if (!(flags & 1))
        return;
    if (TFeedInfo* record = RecordOf(FeedNode)) {
        // The cached document is removed whenever it is named; the picture is removed only when
        // the ImageKnown flag is set.
        if (!record->DocFile.isEmpty())
            QFile::remove(record->DocFile);
        // A picture is only known to be this feed's once a walk has found it.
        if ((record->Flags & TFeedInfo::ImageKnown) && !record->ImageFile.isEmpty())
            QFile::remove(record->ImageFile);
        delete record;
    }
    FeedNode->setData(0, Qt::UserRole, QVariant());
    delete FeedNode;
    // Both pointers are reset, since they may refer to the node and record just deleted.
    FeedNode = nullptr;
    Feed = nullptr;
}

int TRSSForm::twGetImageIndex(const QTreeWidgetItem* node) const
{
    // Child lines and a null node get the line icon; feed nodes get read or new from their
    // record's Read flag.
    if (!node || node->parent())
        return kIconLine;
    const TFeedInfo* record = RecordOf(node);
    return record && (record->Flags & TFeedInfo::Read) ? kIconRead : kIconNew;
}

QIcon TRSSForm::NodeIcon(const QTreeWidgetItem* node) const
{
    QIcon icon;
    // Normal and selected states get separate pixmaps, chosen by twGetImageIndex and
    // twGetSelectedIndex, all at kIconSide pixels.
    icon.addPixmap(icons_[twGetImageIndex(node)].pixmap(kIconSide), QIcon::Normal);
    icon.addPixmap(icons_[twGetSelectedIndex(node)].pixmap(kIconSide), QIcon::Selected);
    return icon;
}

void TRSSForm::RefreshIcons()
{
    for (int i = 0; i < tw->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = tw->topLevelItem(i);
        node->setIcon(0, NodeIcon(node));
    }
}

void TRSSForm::EnableButtons(bool enable)
{
    for (QToolButton* button : {AddFeedToolButton, DelFeedToolButton, ReceiveToolButton, FontToolButton})
        button->setEnabled(enable);
}

void TRSSForm::FreeReceiveStream()
{
    // The client's stream pointer is cleared before the download buffer is released, so the client
    // never holds a freed stream.
    if (HttpCli)
        HttpCli->ReceiveStream = nullptr;
    download_.reset();
}

// --- commands on the tree -------------------------------------------------------------------

void TRSSForm::AddFeedToolButtonClick()
{
    TBusy busy(State);
    tw->clearSelection();
    // The new feed has an empty record and is added last, so the last top-level node is the new
    // one.
    AddFeedNode(std::make_unique<TFeedInfo>());
    tw->setCurrentItem(tw->topLevelItem(tw->topLevelItemCount() - 1));
}

void TRSSForm::DelFeedToolButtonClick()
{
    TBusy busy(State);
    QTreeWidgetItem* node = FindFeedNode(0);
    if (!node)
        return;
    // Removing a node during a fetch could free a record the fetch is using, so the node is only
    // hidden and its record queued in deleteAfterFetch_.
    if (State & rsFetching) {
        // A fetch may be working on this node or on one after it: the node
        // goes out of sight now and out of the tree when the fetch is over.
        if (TFeedInfo* record = RecordOf(node))
            deleteAfterFetch_.append(record);
        tw->clearSelection();
        node->setHidden(true);
        return;
    }
    FeedNode = node;
    DeleteFeedNode(1);
    // The tree moved its current item to a neighbour; it becomes the selection.
    if (tw->selectedItems().isEmpty() && tw->currentItem())
        tw->currentItem()->setSelected(true);
    FeedNode = FindFeedNode(0);
    if (TFeedInfo* record = RecordOf(FeedNode))
        ShowSelectedFeed(record);
}

void TRSSForm::Clearfeedfromcache1Click()
{
    QTreeWidgetItem* node = FindFeedNode(1);
    TFeedInfo* record = RecordOf(node);
    if (!node || !record)
        return;
    // The record being fetched is cleared only after the fetch, through clearAfterFetch_.
    if ((State & rsFetching) && record == fetching_) {
        clearAfterFetch_.append(record);
        return;
    }
    // During a fetch of another feed, FeedNode and Feed stay as the fetch set them, and only the
    // cache is cleared.
    if (!(State & rsFetching)) {
        FeedNode = node;
        Feed = record;
    }
    ClearNodeCache(node);
}

void TRSSForm::ClearNodeCache(QTreeWidgetItem* node)
{
    TFeedInfo* record = RecordOf(node);
    if (!record)
        return;
    TBusy busy(State);
    qDeleteAll(node->takeChildren());
    if (!record->DocFile.isEmpty())
        QFile::remove(record->DocFile);
    if (!record->ImageFile.isEmpty())
        QFile::remove(record->ImageFile);
    record->DocFile.clear();
    record->DocLastModified.clear();
    record->ImageFile.clear();
    record->ImageLastModified.clear();
    // Clearing Read makes RefreshIcons show the feed as new again.
    record->Flags &= ~TFeedInfo::Read;
    memo->ClearLines();
    RefreshIcons();
}

bool TRSSForm::twEditing(QTreeWidgetItem* node) const
{
    return node && !node->parent();
}

void TRSSForm::twEdited(QTreeWidgetItem* node)
{
    // Only top-level nodes are edited; child lines are ignored.
    if (!twEditing(node))
        return;
    TBusy busy(State);
    QString text = node->text(0).trimmed();
    // An empty edit becomes kPlaceholderFeedURL instead of an empty URL.
    if (text.isEmpty())
        text = kPlaceholderFeedURL;
    TFeedInfo* record = RecordOf(node);
    // A node edited before it has a record gets a new one here, owned by the node like the rest.
    if (!record) {
        record = new TFeedInfo;
        node->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(record)));
    }
    if (record->URL != text) {
        // The old feed's, until the new one is walked or fetched.
        record->Title.clear();
        record->FetchFailure.clear();
    }
    node->setText(0, text);
    record->URL = text;
}

void TRSSForm::twChange()
{
    // Selection changes are ignored while the tree is being rebuilt or a fetch runs, and also for
    // child lines, unselected nodes and nodes without text.
    if (State & (rsTreeBusy | rsFetching))
        return;
    QTreeWidgetItem* node = tw->currentItem();
    if (!node || node->parent() || !node->isSelected() || node->text(0).isEmpty())
        return;
    if (TFeedInfo* record = RecordOf(node))
        ShowSelectedFeed(record);
}

void TRSSForm::ShowSelectedFeed(TFeedInfo* record)
{
    Feed = record;
    // A cached document that still exists is walked and shown with a wait cursor; otherwise the
    // record's cache fields are reset and a message is shown instead.
    if (!record->DocFile.isEmpty() && QFile::exists(record->DocFile)) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ShowFeed(1);
        QApplication::restoreOverrideCursor();
        return;
    }
    record->DocFile.clear();
    record->DocLastModified.clear();
    record->Flags &= ~TFeedInfo::Read;
    // A feed whose fetch failed says why, not that it was never fetched.
    ShowReport(record->FetchFailure.isEmpty() ? QStringList{"The feed has not yet been downloaded!"}
                                              : record->FetchFailure);
    RefreshIcons();
}

void TRSSForm::twDblClick(QTreeWidgetItem* node)
{
    if (!node || !node->isSelected() || node->text(0).isEmpty())
        return;
    // Double-clicking a feed node downloads it; on a child line only the "Link: " line acts,
    // opening the channel link.
    if (!node->parent()) {
        DownloadFeedClick();
        return;
    }
    TBusy busy(State);
    if (!node->text(0).contains("Link: "))
        return;
    const TFeedInfo* record = RecordOf(node->parent());
    if (record && !record->Link.isEmpty())
        MemoLinkClick(record->Link);
}

void TRSSForm::MemoLinkClick(const QString& link)
{
    // Links that are not web or FTP addresses are refused, and the status bar says why.
    if (IsOpenableFeedLink(link)) {
        OpenLink(link);
        return;
    }
    StatusBar->showMessage("Not opened: only web and FTP addresses are opened from a feed (" + link + ")");
}

void TRSSForm::twKeyUp(int key)
{
    // F5 fetches every feed; F6 downloads the selected one.
    if (key == Qt::Key_F5)
        Fetchall1Click();
    else if (key == Qt::Key_F6)
        DownloadFeedClick();
}

void TRSSForm::FontToolButtonClick()
{
    // The dialog starts from the text area's current font; if it is cancelled the font stays.
    FontDialog->setCurrentFont(memo->font());
    if (FontDialog->exec() == QDialog::Accepted)
        memo->setFont(FontDialog->selectedFont());
}

void TRSSForm::ReceivePopupPopup()
{
    // When the popup opens, the tool button no longer stays drawn as pressed.
    ReceiveToolButton->setDown(false);
}
